#pragma once
// The administrator role (id 3, code "admin") and who may hand it out.
// Only an administrator may grant or take away that role, change its
// grants (of the role, or of the role within a department), or change the
// roles or permission overrides of a user who holds it; otherwise anyone
// with the user-administration right could make themselves administrator,
// or lock the administrators out.
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
class PgTx;
}  // namespace korvel::db

namespace korvel::auth {
struct Claims;
}

namespace korvel::authz {

inline constexpr int64_t kAdminRoleID = 3;

// Whether the user holds the administrator role. Throws db::DbError.
bool UserHoldsAdminRole(db::PgPool& pool, int64_t user_id);
bool UserHoldsAdminRole(db::PgTx& tx, int64_t user_id);

// Whether the role is the administrator role. Throws db::DbError.
bool RoleIsAdmin(db::PgPool& pool, int64_t role_id);

// Throws Forbidden when a caller who is not an administrator would change
// the grants of the administrator role.
void RequireAdminForAdminRoleGrants(db::PgPool& pool, const auth::Claims& caller, int64_t role_id);

// Whether any of the role codes names the administrator role (codes are
// matched exactly, as the role assignments match them). Throws db::DbError.
bool CodesNameAdminRole(db::PgPool& pool, const std::vector<std::string>& role_codes);
bool CodesNameAdminRole(db::PgTx& tx, const std::vector<std::string>& role_codes);

}  // namespace korvel::authz
