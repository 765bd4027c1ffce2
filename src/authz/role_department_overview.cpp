/*
 * Reads the role and department grants overview together with the module and action pairs it can
 * show. Queries and row readings are separate functions, and a ResultSet passes from one to the
 * other. One unreadable row makes a reading throw, so callers get a complete list or none.
 */
#include "authz/role_department_overview.h"

#include "base/json_reader.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "sql/statements.h"

namespace korvel::authz {
namespace {

// Turns the JSON text of one row into a map. For example, {"a|read":true,"a|write":null} gives
// true for a|read and false for a|write, so a null flag keeps its key.
std::map<std::string, bool> ParseFlags(const std::string& text) {
  std::map<std::string, bool> flags;
  auto v = json::parse(text);
  for (const auto& kv : json::as_object(v, "module_flags")) {
    if (kv.value().is_null()) flags[std::string(kv.key())] = false;
    else flags[std::string(kv.key())] = json::to_bool(kv.value(), "module_flags");
  }
  return flags;
}

}  // namespace

db::ResultSet QueryModuleActions(db::PgPool& pool) { return pool.query(sql::app::role_dept_module_actions); }

std::vector<ModuleActionOption> ReadModuleActions(const db::ResultSet& rs) {
  std::vector<ModuleActionOption> out;
  for (const auto& row : rs.rows) out.push_back({db::ScanText(rs, row, 0), db::ScanText(rs, row, 1)});
  return out;
}

db::ResultSet QueryRoleDeptOverview(db::PgPool& pool, const std::string& search) {
  return pool.query(sql::app::role_dept_overview, {db::Param::str(search)});
}

std::vector<RoleDeptPermissionSummary> ReadRoleDeptOverview(const db::ResultSet& rs) {
  std::vector<RoleDeptPermissionSummary> out;
  for (const auto& row : rs.rows) {
    RoleDeptPermissionSummary s;
    s.RoleID = row.int64(0);
    s.RoleTitle = db::ScanText(rs, row, 1);
    s.DepartmentCode = db::ScanText(rs, row, 2);
    s.DepartmentTitle = db::ScanText(rs, row, 3);
    s.ModuleFlags = ParseFlags(db::ScanText(rs, row, 4));
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace korvel::authz
