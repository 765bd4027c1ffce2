/*
 * Decides whether a user may take an action on a module, and reads and replaces the stored rows
 * behind that decision. The chain has three levels: the user's override, the role within the
 * departments, the role alone; the first level that has a row decides, whether it allows or
 * denies. Levels come either preloaded with a route by one statement or from a query per level,
 * and both ResolvePermissionChain forms end in DecidePermissionChain, which walks them. No row
 * means "ask the next level", while a row whose flag is NULL is an error that ends the walk.
 * Saving overrides is the one write, done in a single transaction.
 */
#include "authz/permission_repository.h"

#include "authz/logged_step.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <fmt/ranges.h>

namespace korvel::authz {
namespace {

// For the log line only: the codes A1 and B2 give "[A1 B2]", no codes give "[]".
std::string list_text(const std::vector<std::string>& items) { return fmt::format("[{}]", fmt::join(items, " ")); }

bool is_blank(const std::string& s) { return text::trim_space(s).empty(); }

// A stored allowed flag that cannot be read (NULL included) is a database
// failure, not a denial.
bool allowed_flag(const db::Row& row, size_t i) {
  if (row.is_null(i)) throw db::DbError("allowed is NULL");
  return row.boolean(i);
}

// The pair and its three (found, allowed) column pairs from column 0 on, as
// both chain statements lay them out.
RoutePermission PairWithLevels(const db::Row& row) {
  RoutePermission out;
  out.Module = row.text(0);
  out.Action = row.text(1);
  // Engaging Levels marks the pair as preloaded: the walk then runs no query for it, even if all
  // three entries stay empty.
  auto& levels = out.Levels.emplace();
  // Level i has its found marker in column 2 + 2i and its flag in the next one: user 2 and 3, role
  // with department 4 and 5, role 6 and 7. An entry has three states: empty for no row, holding an
  // empty cell for a NULL flag, or holding the flag's text. The walk relies on telling the first
  // two apart.
  for (size_t i = 0; i < levels.size(); ++i)
    if (!row.is_null(2 + 2 * i)) levels[i] = row.cell(3 + 2 * i);
  return out;
}

}  // namespace

// An id of 0 and an empty role code count as not set and are left out; the other fields are
// written even when empty. The reads below do not fill ModuleCode.
void WritePermissionMatrixRow(json::Writer& w, const PermissionMatrixRow& row) {
  w.begin_object();
  if (row.RoleID != 0) w.key("role_id").integer(row.RoleID);
  if (!row.RoleCode.empty()) w.key("role_code").string(row.RoleCode);
  if (row.UserID != 0) w.key("user_id").integer(row.UserID);
  w.key("module").string(row.Module);
  w.key("module_code").string(row.ModuleCode);
  w.key("action").string(row.Action);
  w.key("allowed").boolean(row.Allowed);
  w.key("source").string(row.Source);
  w.end_object();
}

bool PermissionRepository::ResolvePermissionChain(int64_t user_id, int64_t role_id,
                                                  const std::vector<std::string>& department_codes,
                                                  const std::string& module, const std::string& action) {
  // Levels stays unset here, so the walk queries each level it reaches.
  RoutePermission pair;
  pair.Module = module;
  pair.Action = action;
  return ResolvePermissionChain(pair, user_id, role_id, department_codes);
}

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// level added later; the return after the switch covers values outside the enum.
const char* DecidingLevelName(DecidingLevel level) {
  switch (level) {
    case DecidingLevel::user: return "user";
    case DecidingLevel::role_department: return "role_department";
    case DecidingLevel::role: return "role";
    case DecidingLevel::none: return "none";
  }
  return "none";
}

// Drops the deciding level: a denial by a row and a denial for want of any row both come back as
// false.
bool PermissionRepository::ResolvePermissionChain(const RoutePermission& route, int64_t user_id, int64_t role_id,
                                                  const std::vector<std::string>& department_codes) {
  return DecidePermissionChain(route, user_id, role_id, department_codes).Allowed;
}

ChainDecision PermissionRepository::DecidePermissionChain(const RoutePermission& route, int64_t user_id,
                                                          int64_t role_id,
                                                          const std::vector<std::string>& department_codes) {
  const std::string& module = route.Module;
  const std::string& action = route.Action;
  logging::logf("🔐 PERM CHECK user={} role={} dept={} {}:{}", user_id, role_id, list_text(department_codes), module,
                action);

  // Each level either comes with the route row or is read now; one walk
  // decides and logs for both, so the two can never disagree.
  auto level = [&](size_t i, const auto& read) -> std::optional<bool> {
    // Index 0 is the user override, 1 the role within departments, 2 the role. Preloaded flags are
    // checked only here, so a NULL or unreadable one fails when its level is reached and goes
    // unnoticed if an earlier level decides.
    if (route.Levels) {
      const auto& row = (*route.Levels)[i];
      if (!row) return std::nullopt;
      if (!*row) throw db::DbError("allowed is NULL");
      return db::parse_bool(**row);
    }
    return read();
  };
  auto first_flag = [](const db::ResultSet& rs) -> std::optional<bool> {
    if (rs.empty()) return std::nullopt;
    return allowed_flag(rs.rows[0], 0);
  };

  // A failure is logged and thrown on, never treated as "no row": falling through to a role grant
  // could allow what an override denies.
  auto override_value =
      LoggedStep("❌ USER OVERRIDE ERR: ", [&] { return level(0, [&] { return HasUserOverride(user_id, module, action); }); });
  // Tests that an override exists, not its value. With an override of false and a role grant of
  // true, the walk stops here and denies.
  if (override_value) {
    logging::logf("  ↳ USER OVERRIDE = {}", *override_value);
    return {*override_value, DecidingLevel::user};
  }

  // Without departments this level is skipped, even when the route came with a preloaded entry for
  // it.
  if (!department_codes.empty()) {
    auto allowed = LoggedStep("❌ ROLE+DEPT ERR: ", [&] {
      return level(1, [&] {
        return first_flag(DB.query(sql::app::permission_role_dept_grant,
                                   {db::Param::i64(role_id), db::Param::text_array(department_codes),
                                    db::Param::str(module), db::Param::str(action)}));
      });
    });
    if (allowed) {
      logging::logf("  ↳ ROLE+DEPT OVERRIDE = {}", *allowed);
      return {*allowed, DecidingLevel::role_department};
    }
  }

  auto allowed = LoggedStep("❌ ROLE DEFAULT ERR: ", [&] {
    return level(2, [&] {
      return first_flag(DB.query(sql::app::permission_role_grant,
                                 {db::Param::i64(role_id), db::Param::str(module), db::Param::str(action)}));
    });
  });
  if (allowed) {
    logging::logf("  ↳ ROLE DEFAULT = {}", *allowed);
    return {*allowed, DecidingLevel::role};
  }
  // Reached only when no level consulted had a row; the default is to deny.
  logging::line("  ↳ NO RULE → DENY");
  return {false, DecidingLevel::none};
}

// nullopt means that no route matches the path and method. A route without any rule is returned
// with empty levels instead, and the chain denies it. The levels belong to the ids and departments
// given here, so the walk must get the same ones: it does not compare them.
std::optional<RoutePermission> PermissionRepository::ReadRouteWithChain(
    const std::string& path_template, const std::string& method, int64_t user_id, int64_t role_id,
    const std::vector<std::string>& department_codes) {
  auto rs = DB.query(sql::app::route_guard_route_with_chain,
                     {db::Param::str(path_template), db::Param::str(method), db::Param::i64(user_id),
                      db::Param::i64(role_id), db::Param::text_array(department_codes)});
  if (rs.empty()) return std::nullopt;
  return PairWithLevels(rs.rows[0]);
}

// A NULL flag does not fail this read; it surfaces when that pair is walked, so a caller can drop
// one pair and keep the rest.
std::vector<RoutePermission> PermissionRepository::ReadPairsWithChain(
    int64_t user_id, int64_t role_id, const std::vector<std::string>& department_codes) {
  auto rs = DB.query(sql::app::permission_pairs_with_chain,
                     {db::Param::i64(user_id), db::Param::i64(role_id), db::Param::text_array(department_codes)});
  std::vector<RoutePermission> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) out.push_back(PairWithLevels(row));
  return out;
}

// Leaves Levels unset, so deciding on this route costs up to three more queries.
std::optional<RoutePermission> PermissionRepository::ReadRoute(const std::string& path_template,
                                                               const std::string& method) {
  auto rs = DB.query(sql::app::route_guard_route, {db::Param::str(path_template), db::Param::str(method)});
  if (rs.empty()) return std::nullopt;
  RoutePermission out;
  out.Module = rs.rows[0].text(0);
  out.Action = rs.rows[0].text(1);
  return out;
}

// Despite the name, the result is the flag and not a yes or no: an override that denies returns an
// engaged optional holding false, which tests as true in a plain if.
std::optional<bool> PermissionRepository::HasUserOverride(int64_t user_id, const std::string& module,
                                                          const std::string& action) {
  auto rs = DB.query(sql::app::permission_user_override, {db::Param::i64(user_id), db::Param::str(module), db::Param::str(action)});
  if (rs.empty()) return std::nullopt;
  return allowed_flag(rs.rows[0], 0);
}

std::vector<PermissionMatrixRow> PermissionRepository::GetPermissionMatrixForRoles(const std::vector<int64_t>& role_ids) {
  std::vector<PermissionMatrixRow> out;
  // No roles give no rows, without a query.
  if (role_ids.empty()) return out;
  auto rs = DB.query(sql::app::permission_role_matrix, {db::Param::int_array(role_ids)});
  for (const auto& row : rs.rows) {
    PermissionMatrixRow r;
    r.RoleID = row.int64(0);
    r.RoleCode = row.text(1);
    r.Module = row.text(2);
    r.Action = row.text(3);
    // One NULL flag fails the whole read, so no partial matrix is returned.
    r.Allowed = allowed_flag(row, 4);
    r.Source = "role";
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<PermissionMatrixRow> PermissionRepository::GetUserOverridesByUserID(int64_t user_id) {
  auto rs = DB.query(sql::app::permission_user_overrides, {db::Param::i64(user_id)});
  std::vector<PermissionMatrixRow> out;
  for (const auto& row : rs.rows) {
    PermissionMatrixRow r;
    r.UserID = row.int64(0);
    r.Module = row.text(1);
    r.Action = row.text(2);
    r.Allowed = allowed_flag(row, 3);
    r.Source = "user";
    out.push_back(std::move(r));
  }
  return out;
}

// Replaces the whole set: pairs missing from entries lose their override, and an empty list clears
// them all.
void PermissionRepository::SaveUserOverrides(int64_t user_id, const std::vector<UserPermissionRequest>& entries) {
  logging::line("➡️ REPO SaveUserOverrides START");
  logging::logf("USER: {}", user_id);
  logging::logf("ROWS: {}", entries.size());

  // Each statement logs its own line when it fails; the failure then leaves
  // tx uncommitted, and its destructor rolls back, so the earlier overrides
  // stay as they were.
  db::PgTx tx = LoggedStep("❌ TX BEGIN ERROR: ", [&] { return DB.begin(); });
  // Has to run before the inserts, or it would remove the new rows too. Sharing their transaction
  // means a failed insert also undoes the delete.
  LoggedStep("❌ DELETE ERROR: ",
             [&] { tx.exec(sql::app::permission_user_overrides_delete, {db::Param::i64(user_id)}); });
  for (const auto& entry : entries) {
    // A module that is empty or only whitespace is skipped without failing the save; the other
    // entries still go in. The ROWS count logged above includes the skipped ones.
    if (is_blank(entry.Module)) {
      logging::logf("⚠️ SKIP EMPTY MODULE user={} action={}", user_id, entry.Action);
      continue;
    }
    LoggedStep("❌ INSERT ERROR: ", [&] {
      tx.exec(sql::app::permission_user_override_insert, {db::Param::i64(user_id), db::Param::str(entry.Module),
                                                          db::Param::str(entry.Action),
                                                          db::Param::boolean(entry.Allowed)});
    });
  }
  LoggedStep("❌ COMMIT ERROR: ", [&] { tx.commit(); });
  logging::line("✅ REPO SaveUserOverrides DONE");
}

}  // namespace korvel::authz
