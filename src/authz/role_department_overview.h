#pragma once
// The overview of the role+department grants: which roles have grants in
// which departments, with their flags folded per module and action, and
// the module and pair lists the screen offers. Each read is a query and a
// reading of its rows, so that its route answers each failure apart.
#include "db/result.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

struct ModuleActionOption {
  std::string ModuleCode, Action;
};

struct RoleDeptPermissionSummary {
  int64_t RoleID = 0;
  std::string RoleTitle, DepartmentCode, DepartmentTitle;
  std::map<std::string, bool> ModuleFlags;  // "module|action" (lower case), written in key order
};

// Every (module, action) pair that a route or a grant names, lower-cased.
// The query throws db::DbError; the reading throws db::DbError for a row
// with a NULL.
db::ResultSet QueryModuleActions(db::PgPool& pool);
std::vector<ModuleActionOption> ReadModuleActions(const db::ResultSet& rs);

// One summary per role and department with grants, matching search ("" for
// all) in the role title, the department title or code, or the role id.
// The query throws db::DbError; the reading throws db::DbError for a row
// that cannot be read and json::DecodeError for flags that are not an
// object of booleans (null reads as false).
db::ResultSet QueryRoleDeptOverview(db::PgPool& pool, const std::string& search);
std::vector<RoleDeptPermissionSummary> ReadRoleDeptOverview(const db::ResultSet& rs);

}  // namespace korvel::authz
