#pragma once
// Grants of a role within one department (level 2 of the permission
// chain): the repository, the save of the administration screen and the
// start-up seed of the administrator role. The routes:
// role_department_permission_handlers.h.
#include "auth/claims.h"
#include "authz/permission_changes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}
namespace korvel::json {
class Writer;
}

namespace korvel::authz {

struct RoleDepartmentPermission {
  int64_t RoleID = 0;          // "role_id"
  std::string DepartmentCode;  // "department_code"
  std::string Module;          // "module"
  std::string Action;          // "action"
  bool Allowed = false;        // "allowed"
  std::string Source;          // "source": "role_department" when read
};

void WriteRoleDepartmentPermission(json::Writer& w, const RoleDepartmentPermission& p);

// Holds only the pool. Database failures throw db::DbError.
class RoleDepartmentPermissionRepo {
 public:
  explicit RoleDepartmentPermissionRepo(db::PgPool& pool) : db_(pool) {}
  std::vector<RoleDepartmentPermission> Get(int64_t role_id, const std::string& department_code);
  // Merges the rows into the role's grants in the department, in one
  // transaction; rows with an empty module are skipped. The first row that
  // fails (logged with its values) ends the save and nothing of it stays.
  void Save(int64_t role_id, const std::string& department_code, const std::vector<RoleDepartmentPermission>& rows);

 private:
  db::PgPool& db_;
};

// The save of the administration screen: Save, with the state before and
// the pairs whose flag it changed. Throws Forbidden when a caller who is not
// an administrator names the administrator role (nothing written), else as
// Save does.
PermissionSave<RoleDepartmentPermission> SaveRoleDeptGrants(db::PgPool& pool, const auth::Claims& caller,
                                                            int64_t role_id,
                                                            const std::string& department_code,
                                                            const std::vector<RoleDepartmentPermission>& rows);

// Gives the role with code "admin" an allowing grant for every registered
// pair in every department, leaving existing rows (denials too) alone.
// Throws when there is no such role or a statement fails.
void SeedAdminRoleDepartments(db::PgPool& pool);

}  // namespace korvel::authz
