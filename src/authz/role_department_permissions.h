#pragma once
// Grants of a role within one department (level 2 of the permission
// chain): the repository, the start-up seed of the administrator role and
// the three administration endpoints.
#include "deps/app_deps.h"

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
// A request body: an array of records (null reads as none). Throws
// json::DecodeError on malformed JSON or a value of the wrong type.
std::vector<RoleDepartmentPermission> DecodeRoleDepartmentPermissions(std::string_view body);

// Holds only the pool. Database failures throw db::DbError.
class RoleDepartmentPermissionRepo {
 public:
  explicit RoleDepartmentPermissionRepo(db::PgPool& pool) : db_(pool) {}
  std::vector<RoleDepartmentPermission> Get(int64_t role_id, const std::string& department_code);
  // Merges the rows into the role's grants in the department, in one
  // transaction; rows with an empty module are skipped.
  void Save(int64_t role_id, const std::string& department_code, const std::vector<RoleDepartmentPermission>& rows);

 private:
  db::PgPool& db_;
};

// Gives the role with code "admin" an allowing grant for every registered
// pair in every department, leaving existing rows (denials too) alone.
// Throws when there is no such role or a statement fails.
void SeedAdminRoleDepartments(db::PgPool& pool);

// GET /api/role-dept-permissions/list and GET/POST
// /api/roles/{roleId}/departments/{deptCode}/permissions.
struct RoleDepartmentPermissionHandler {
  static void List(const AppDeps& deps, http::Request& req, http::Response& res);
  static void Get(const AppDeps& deps, http::Request& req, http::Response& res);
  static void Save(const AppDeps& deps, http::Request& req, http::Response& res);
};

}  // namespace korvel::authz
