/*
 * Decides whether a user, a role or a list of role codes amounts to the administrator role, by one
 * statement per question whose first row and column hold the answer. The PgTx overloads ask inside
 * the caller's transaction and so see its own uncommitted writes, which the pool overloads cannot.
 */
#include "authz/admin_role.h"

#include "auth/claims.h"
#include "base/errors.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <fmt/format.h>

namespace korvel::authz {

// A role counts as the administrator role by its id or by the code the
// access token's IsAdmin looks at (both statements say so).

bool UserHoldsAdminRole(db::PgPool& pool, int64_t user_id) {
  return pool.query(sql::app::permission_user_holds_admin, {db::Param::i64(user_id)}).rows.at(0).boolean(0);
}

bool UserHoldsAdminRole(db::PgTx& tx, int64_t user_id) {
  return tx.exec(sql::app::permission_user_holds_admin, {db::Param::i64(user_id)}).rows.at(0).boolean(0);
}

bool RoleIsAdmin(db::PgPool& pool, int64_t role_id) {
  return pool.query(sql::app::permission_role_is_admin, {db::Param::i64(role_id)}).rows.at(0).boolean(0);
}

void RequireAdminForAdminRoleGrants(db::PgPool& pool, const auth::Claims& caller, int64_t role_id) {
  // A caller who is already an administrator costs no query; for anyone else the role is looked
  // up, and an ordinary role returns quietly.
  if (caller.IsAdmin() || !RoleIsAdmin(pool, role_id)) return;
  throw Forbidden(fmt::format("user={} may not change the grants of the administrator role {}", caller.ID, role_id));
}

bool CodesNameAdminRole(db::PgPool& pool, const std::vector<std::string>& role_codes) {
  // An empty list names no role, so the database is not asked.
  if (role_codes.empty()) return false;
  return pool.query(sql::app::permission_codes_name_admin, {db::Param::text_array(role_codes)}).rows.at(0).boolean(0);
}

bool CodesNameAdminRole(db::PgTx& tx, const std::vector<std::string>& role_codes) {
  if (role_codes.empty()) return false;
  return tx.exec(sql::app::permission_codes_name_admin, {db::Param::text_array(role_codes)}).rows.at(0).boolean(0);
}

}  // namespace korvel::authz
