#include "authz/permission_admin.h"

#include "authz/admin_role.h"
#include "authz/logged_step.h"
#include "base/errors.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "sql/statements.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace korvel::authz {
namespace {

// The pairs of a replacing save whose flag differs from the state before.
// A pair given twice counts with its later entry; the result is in pair
// key order.
std::vector<PermissionChange> ChangedOverrides(const std::vector<PermissionMatrixRow>& before,
                                               const std::vector<UserPermissionRequest>& entries) {
  std::unordered_map<std::string, bool> old;
  for (const auto& r : before) old[PairKey(r.Module, r.Action)] = r.Allowed;
  std::map<std::string, bool> wanted;
  for (const auto& e : entries) wanted[PairKey(e.Module, e.Action)] = e.Allowed;
  std::vector<PermissionChange> changes;
  for (const auto& [key, allowed] : wanted) {
    auto it = old.find(key);
    bool was = it != old.end() && it->second;
    // A key with a colon in its module or action cannot be split back.
    if (was == allowed || std::count(key.begin(), key.end(), ':') != 1) continue;
    auto colon = key.find(':');
    changes.push_back({key.substr(0, colon), key.substr(colon + 1), was, allowed});
  }
  return changes;
}

std::string TargetUsername(db::PgPool& pool, int64_t user_id) {
  auto rs = pool.query(sql::app::permission_target_username, {db::Param::i64(user_id)});
  return rs.empty() ? std::string() : rs.rows[0].text(0);
}

}  // namespace

db::ResultSet QueryRoleGrants(db::PgPool& pool, int64_t role_id) {
  return pool.query(sql::app::permission_role_grants, {db::Param::i64(role_id)});
}

std::vector<PermissionMatrixRow> ReadRoleGrantRows(const db::ResultSet& rs) {
  std::vector<PermissionMatrixRow> rows;
  for (const auto& row : rs.rows) {
    PermissionMatrixRow r;
    r.Module = db::ScanText(rs, row, 0);
    r.Action = db::ScanText(rs, row, 1);
    r.Allowed = db::ScanBool(rs, row, 2);
    r.Source = "role";
    rows.push_back(std::move(r));
  }
  return rows;
}

PermissionSave<PermissionMatrixRow> SaveRoleGrants(db::PgPool& pool, const auth::Claims& caller, int64_t role_id,
                                                   const std::vector<PermissionMatrixRow>& rows) {
  RequireAdminForAdminRoleGrants(pool, caller, role_id);
  PermissionSave<PermissionMatrixRow> save;
  // The state before only feeds the activity entry: without it the save
  // still goes on, and every allowing row then counts as a change.
  save.Before = BestEffort("[role permissions before save] ", [&] {
                  return PermissionRepository(pool).GetPermissionMatrixForRoles({role_id});
                }).value_or(std::vector<PermissionMatrixRow>{});
  save.Changes = ChangedPairs(save.Before, rows);

  db::PgTx tx = pool.begin();
  // The first failed row ends the save; tx rolls everything back.
  for (const auto& row : rows) {
    tx.exec(sql::app::permission_role_grant_upsert, {db::Param::i64(role_id), db::Param::str(row.Module),
                                                     db::Param::str(row.Action), db::Param::boolean(row.Allowed)});
  }
  tx.commit();
  return save;
}

UserOverridesSave SaveUserOverrideSet(db::PgPool& pool, const auth::Claims& caller, int64_t user_id,
                                      const std::vector<UserPermissionRequest>& entries) {
  if (!caller.IsAdmin()) {
    bool target_is_admin = LoggedStep("[user permissions] ", [&] { return UserHoldsAdminRole(pool, user_id); });
    if (target_is_admin)
      throw Forbidden(fmt::format("user={} may not change overrides of administrator {}", caller.ID, user_id));
  }

  PermissionRepository repo(pool);
  UserOverridesSave save;
  // As for the role grants: the state before only feeds the activity entry.
  save.Before = BestEffort("[user permissions before save] ", [&] { return repo.GetUserOverridesByUserID(user_id); })
                    .value_or(std::vector<PermissionMatrixRow>{});
  save.Changes = ChangedOverrides(save.Before, entries);

  repo.SaveUserOverrides(user_id, entries);

  // The name only labels the activity entry; without it the entry is still
  // written.
  if (!save.Changes.empty()) {
    save.TargetUsername =
        BestEffort("[user permissions target name] ", [&] { return TargetUsername(pool, user_id); }).value_or("");
  }
  return save;
}

}  // namespace korvel::authz
