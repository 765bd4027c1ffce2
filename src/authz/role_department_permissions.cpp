/*
 * Reads and merges the grants of one role in one department, and writes them as JSON records.
 * SaveRoleDeptGrants ties the steps together: the administrator-role check, the earlier grants
 * through Get, their comparison with the submitted rows, then Save. The seed of the administrator
 * role stands apart and goes straight to the pool.
 */
#include "authz/role_department_permissions.h"

#include "authz/admin_role.h"
#include "authz/logged_step.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "sql/statements.h"

#include <fmt/format.h>

namespace korvel::authz {

void WriteRoleDepartmentPermission(json::Writer& w, const RoleDepartmentPermission& p) {
  w.begin_object();
  w.key("role_id").integer(p.RoleID);
  w.key("department_code").string(p.DepartmentCode);
  w.key("module").string(p.Module);
  w.key("action").string(p.Action);
  w.key("allowed").boolean(p.Allowed);
  w.key("source").string(p.Source);
  w.end_object();
}

std::vector<RoleDepartmentPermission> RoleDepartmentPermissionRepo::Get(int64_t role_id,
                                                                        const std::string& department_code) {
  auto rs = db_.query(sql::app::role_dept_grants, {db::Param::i64(role_id), db::Param::str(department_code)});
  std::vector<RoleDepartmentPermission> out;
  for (const auto& row : rs.rows) {
    // The query yields only module, action and flag, in that order; role and department are copied
    // from the arguments.
    out.push_back({role_id, department_code, db::ScanText(rs, row, 0), db::ScanText(rs, row, 1), db::ScanBool(rs, row, 2),
                   "role_department"});
  }
  return out;
}

void RoleDepartmentPermissionRepo::Save(int64_t role_id, const std::string& department_code,
                                        const std::vector<RoleDepartmentPermission>& rows) {
  auto tx = db_.begin();
  for (const auto& row : rows) {
    // Unlike the user overrides, the module is tested as received.
    if (row.Module.empty()) {
      logging::logf("⚠️ SKIP EMPTY MODULE role={} dept={} action={}", role_id, department_code, row.Action);
      continue;
    }
    // A failure leaves tx uncommitted: it rolls back as it goes out of scope.
    LoggedStep(fmt::format("❌ UPSERT FAIL role={} dept={} module={} action={} allowed={} err=", role_id,
                           department_code, row.Module, row.Action, row.Allowed),
               [&] {
                 // Pairs that rows does not mention keep their grant: with A and B stored, sending
                 // only B leaves A as it was. Taking a grant back therefore needs a row with
                 // allowed false.
                 tx.exec(sql::app::role_dept_grant_upsert,
                         {db::Param::i64(role_id), db::Param::str(department_code), db::Param::str(row.Module),
                          db::Param::str(row.Action), db::Param::boolean(row.Allowed)});
               });
  }
  // Reached only when no upsert failed. If the third of five rows fails, the first two are undone
  // with it.
  tx.commit();
}

PermissionSave<RoleDepartmentPermission> SaveRoleDeptGrants(db::PgPool& pool, const auth::Claims& caller,
                                                            int64_t role_id,
                                                            const std::string& department_code,
                                                            const std::vector<RoleDepartmentPermission>& rows) {
  // Stands first so that a refused caller causes neither a read nor a write of grants.
  RequireAdminForAdminRoleGrants(pool, caller, role_id);
  RoleDepartmentPermissionRepo repo(pool);
  PermissionSave<RoleDepartmentPermission> save;
  // The state before only feeds the activity entry: without it the save
  // still goes on, and every allowing row then counts as a change.
  save.Before = BestEffort("OLD PERM LOAD ERROR: ", [&] { return repo.Get(role_id, department_code); })
                    .value_or(std::vector<RoleDepartmentPermission>{});
  // Before must hold the grants as they were ahead of Save; read afterwards, it would already
  // contain the new flags and no change would show.
  save.Changes = ChangedPairs(save.Before, rows);
  repo.Save(role_id, department_code, rows);
  return save;
}

void SeedAdminRoleDepartments(db::PgPool& pool) {
  auto role = pool.query(sql::app::role_dept_admin_role);
  // Without this check rows[0] below would reach into an empty result.
  if (role.empty()) throw db::DbError("no role with code 'admin'");
  pool.query(sql::app::role_dept_seed_admin, {db::Param::i64(role.rows[0].int64(0))});
}

}  // namespace korvel::authz
