#pragma once
// The permission screens' reads and saves of role grants (level 3) and user
// overrides (level 1); their routes are in permission_admin_handlers.h. A
// save reports the state it found before and the pairs whose flag it
// changed, for the activity entry the route leaves.
#include "auth/claims.h"
#include "authz/permission_changes.h"
#include "authz/permission_repository.h"
#include "db/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

// The role's grants as the role screen lists them: the query (throws
// db::DbError), and its rows with source "role" (throws db::DbError for a
// row that cannot be read).
db::ResultSet QueryRoleGrants(db::PgPool& pool, int64_t role_id);
std::vector<PermissionMatrixRow> ReadRoleGrantRows(const db::ResultSet& rs);

// Merges the rows into the role's grants in one transaction; the first row
// that fails ends the save and nothing of it stays. Throws Forbidden when
// a caller who is not an administrator names the administrator role
// (nothing written), db::TxBeginError, db::TxCommitError or the failed
// row's db::DbError.
PermissionSave<PermissionMatrixRow> SaveRoleGrants(db::PgPool& pool, const auth::Claims& caller, int64_t role_id,
                                                   const std::vector<PermissionMatrixRow>& rows);

struct UserOverridesSave : PermissionSave<PermissionMatrixRow> {
  // Read only when something changed; empty when the user has no row or
  // the name cannot be read.
  std::string TargetUsername;
};

// Replaces the user's whole set of overrides (see
// PermissionRepository::SaveUserOverrides). Overrides decide before every
// role grant, so on an administrator they are an administrator's business
// only: a caller who is not one gets korvel::Forbidden and nothing is
// written. Database failures throw db::DbError.
UserOverridesSave SaveUserOverrideSet(db::PgPool& pool, const auth::Claims& caller, int64_t user_id,
                                      const std::vector<UserPermissionRequest>& entries);

}  // namespace korvel::authz
