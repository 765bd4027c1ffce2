#include "authz/admin_role.h"

#include "db/pg.h"

namespace korvel::authz {
namespace {

// A role counts as the administrator role by its id or by the code the
// access token's IsAdmin looks at.
constexpr const char* kIsAdminRole = "(r.id = 3 OR lower(btrim(r.code)) = 'admin')";

const std::string kUserHoldsAdmin = std::string(
    "SELECT EXISTS (SELECT 1 FROM dfrole_usr ur JOIN dfrole r ON r.id = ur.dfrole_id "
    "WHERE ur.dfusr_id = $1 AND ") + kIsAdminRole + ")";

const std::string kCodesNameAdmin =
    std::string("SELECT EXISTS (SELECT 1 FROM dfrole r WHERE r.code = ANY($1::text[]) AND ") + kIsAdminRole + ")";

}  // namespace

bool UserHoldsAdminRole(db::PgPool& pool, int64_t user_id) {
  return pool.query(kUserHoldsAdmin, {db::Param::i64(user_id)}).rows.at(0).boolean(0);
}

bool UserHoldsAdminRole(db::PgTx& tx, int64_t user_id) {
  return tx.exec(kUserHoldsAdmin, {db::Param::i64(user_id)}).rows.at(0).boolean(0);
}

bool CodesNameAdminRole(db::PgPool& pool, const std::vector<std::string>& role_codes) {
  if (role_codes.empty()) return false;
  return pool.query(kCodesNameAdmin, {db::Param::text_array(role_codes)}).rows.at(0).boolean(0);
}

bool CodesNameAdminRole(db::PgTx& tx, const std::vector<std::string>& role_codes) {
  if (role_codes.empty()) return false;
  return tx.exec(kCodesNameAdmin, {db::Param::text_array(role_codes)}).rows.at(0).boolean(0);
}

}  // namespace korvel::authz
