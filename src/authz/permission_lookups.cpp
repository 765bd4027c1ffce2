/*
 * Runs a fixed statement for each selection list and copies its rows into option pairs. The three
 * id and title lists share one reader. The module list is split into query and reading, so a
 * caller can tell a failed statement from a row it cannot read.
 */
#include "authz/permission_lookups.h"

#include "db/pg.h"
#include "db/row_scan.h"
#include "sql/statements.h"

namespace korvel::authz {
namespace {

std::vector<IdTitle> IdTitles(db::PgPool& pool, std::string_view sql) {
  auto rs = pool.query(sql);
  std::vector<IdTitle> out;
  for (const auto& row : rs.rows) {
    // One incomplete row costs only itself here, whereas ReadModuleOptions below fails the whole
    // list.
    if (row.is_null(0) || row.is_null(1)) continue;
    out.push_back({row.text(0), row.text(1)});
  }
  return out;
}

}  // namespace

std::vector<IdTitle> UsersForPermissionSelect(db::PgPool& pool) {
  return IdTitles(pool, sql::app::permission_lookup_users);
}

std::vector<IdTitle> RolesForPermissionSelect(db::PgPool& pool) {
  return IdTitles(pool, sql::app::permission_lookup_roles);
}

std::vector<IdTitle> DepartmentsForPermissionSelect(db::PgPool& pool) {
  return IdTitles(pool, sql::app::permission_lookup_departments);
}

db::ResultSet QueryModules(db::PgPool& pool) { return pool.query(sql::app::permission_lookup_modules); }

std::vector<ModuleOption> ReadModuleOptions(const db::ResultSet& rs) {
  std::vector<ModuleOption> out;
  for (const auto& row : rs.rows) out.push_back({db::ScanText(rs, row, 0), db::ScanText(rs, row, 1)});
  return out;
}

}  // namespace korvel::authz
