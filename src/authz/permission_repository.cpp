#include "authz/permission_repository.h"

#include "base/log.h"
#include "db/pg.h"
#include "base/json_writer.h"
#include "base/utf8.h"

#include <fmt/ranges.h>

namespace korvel::authz {
namespace {

std::string list_text(const std::vector<std::string>& items) { return fmt::format("[{}]", fmt::join(items, " ")); }

bool is_blank(const std::string& s) { return text::trim_space(s).empty(); }

// A stored allowed flag that cannot be read (NULL included) is a database
// failure, not a denial.
bool allowed_flag(const db::Row& row, size_t i) {
  if (row.is_null(i)) throw db::DbError("allowed is NULL");
  return row.boolean(i);
}

}  // namespace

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
  RoutePermission pair;
  pair.Module = module;
  pair.Action = action;
  return ResolvePermissionChain(pair, user_id, role_id, department_codes);
}

bool PermissionRepository::ResolvePermissionChain(const RoutePermission& route, int64_t user_id, int64_t role_id,
                                                  const std::vector<std::string>& department_codes) {
  const std::string& module = route.Module;
  const std::string& action = route.Action;
  logging::logf("🔐 PERM CHECK user={} role={} dept={} {}:{}", user_id, role_id, list_text(department_codes), module,
                action);

  // Each level either comes with the route row or is read now; one walk
  // decides and logs for both, so the two can never disagree.
  auto level = [&](size_t i, const auto& read) -> std::optional<bool> {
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

  std::optional<bool> override_value;
  try {
    override_value = level(0, [&] { return HasUserOverride(user_id, module, action); });
  } catch (const std::exception& e) {
    logging::logf("❌ USER OVERRIDE ERR: {}", e.what());
    throw;
  }
  if (override_value) {
    logging::logf("  ↳ USER OVERRIDE = {}", *override_value);
    return *override_value;
  }

  if (!department_codes.empty()) {
    try {
      // true sorts first: a grant in any one department wins over a denial
      // in another.
      auto allowed = level(1, [&] {
        return first_flag(DB.query(
            "SELECT allowed FROM vw_role_dept_permissions WHERE role_id = $1 "
            "AND department_code IN (SELECT UNNEST($2::text[])) AND module_code = $3 AND action = $4 "
            "ORDER BY allowed DESC LIMIT 1",
            {db::Param::i64(role_id), db::Param::text_array(department_codes), db::Param::str(module),
             db::Param::str(action)}));
      });
      if (allowed) {
        logging::logf("  ↳ ROLE+DEPT OVERRIDE = {}", *allowed);
        return *allowed;
      }
    } catch (const std::exception& e) {
      logging::logf("❌ ROLE+DEPT ERR: {}", e.what());
      throw;
    }
  }

  try {
    auto allowed = level(2, [&] {
      return first_flag(DB.query(
          "SELECT allowed FROM mk_sys_role_permissions WHERE role_id = $1 AND module_code = $2 AND action = $3",
          {db::Param::i64(role_id), db::Param::str(module), db::Param::str(action)}));
    });
    if (allowed) {
      logging::logf("  ↳ ROLE DEFAULT = {}", *allowed);
      return *allowed;
    }
  } catch (const std::exception& e) {
    logging::logf("❌ ROLE DEFAULT ERR: {}", e.what());
    throw;
  }
  logging::line("  ↳ NO RULE → DENY");
  return false;
}

std::optional<RoutePermission> PermissionRepository::ReadRouteWithChain(
    const std::string& path_template, const std::string& method, int64_t user_id, int64_t role_id,
    const std::vector<std::string>& department_codes) {
  // The same three reads as the chain's, each as a lateral join on the
  // route row, so the pair never travels back to the service in between.
  // `found` tells "no row" (NULL after the outer join) from a row whose flag
  // is NULL. An empty department list matches no level-2 row, as the chain
  // skips that level.
  auto rs = DB.query(
      "SELECT r.module_code, r.action, u.found, u.allowed, d.found, d.allowed, p.found, p.allowed "
      "FROM mk_sys_routes r "
      "LEFT JOIN LATERAL (SELECT true AS found, allowed FROM mk_sys_user_permissions "
      "  WHERE user_id = $3::bigint AND module_code = r.module_code AND action = r.action LIMIT 1) u ON true "
      "LEFT JOIN LATERAL (SELECT true AS found, allowed FROM vw_role_dept_permissions "
      "  WHERE role_id = $4::bigint AND department_code IN (SELECT UNNEST($5::text[])) "
      "  AND module_code = r.module_code AND action = r.action ORDER BY allowed DESC LIMIT 1) d ON true "
      "LEFT JOIN LATERAL (SELECT true AS found, allowed FROM mk_sys_role_permissions "
      "  WHERE role_id = $4::bigint AND module_code = r.module_code AND action = r.action LIMIT 1) p ON true "
      "WHERE r.path = $1 AND r.method = $2",
      {db::Param::str(path_template), db::Param::str(method), db::Param::i64(user_id), db::Param::i64(role_id),
       db::Param::text_array(department_codes)});
  if (rs.empty()) return std::nullopt;
  const db::Row& row = rs.rows[0];
  RoutePermission out;
  out.Module = row.text(0);
  out.Action = row.text(1);
  auto& levels = out.Levels.emplace();
  for (size_t i = 0; i < levels.size(); ++i)
    if (!row.is_null(2 + 2 * i)) levels[i] = row.cell(3 + 2 * i);
  return out;
}

std::optional<RoutePermission> PermissionRepository::ReadRoute(const std::string& path_template,
                                                               const std::string& method) {
  auto rs = DB.query("SELECT module_code, action FROM mk_sys_routes WHERE path = $1 AND method = $2",
                     {db::Param::str(path_template), db::Param::str(method)});
  if (rs.empty()) return std::nullopt;
  RoutePermission out;
  out.Module = rs.rows[0].text(0);
  out.Action = rs.rows[0].text(1);
  return out;
}

std::optional<bool> PermissionRepository::HasUserOverride(int64_t user_id, const std::string& module,
                                                          const std::string& action) {
  auto rs = DB.query(
      "SELECT allowed FROM mk_sys_user_permissions WHERE user_id = $1 AND module_code = $2 AND action = $3 LIMIT 1",
      {db::Param::i64(user_id), db::Param::str(module), db::Param::str(action)});
  if (rs.empty()) return std::nullopt;
  return allowed_flag(rs.rows[0], 0);
}

std::vector<PermissionMatrixRow> PermissionRepository::GetPermissionMatrixForRoles(const std::vector<int64_t>& role_ids) {
  std::vector<PermissionMatrixRow> out;
  if (role_ids.empty()) return out;
  auto rs = DB.query(
      "SELECT rp.role_id, rol.code, rp.module_code, rp.action, rp.allowed "
      "FROM mk_sys_role_permissions rp JOIN dfrole rol ON rol.id = rp.role_id "
      "WHERE rp.role_id = ANY($1) ORDER BY rol.id, rp.module_code, rp.action",
      {db::Param::int_array(role_ids)});
  for (const auto& row : rs.rows) {
    PermissionMatrixRow r;
    r.RoleID = row.int64(0);
    r.RoleCode = row.text(1);
    r.Module = row.text(2);
    r.Action = row.text(3);
    r.Allowed = allowed_flag(row, 4);
    r.Source = "role";
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<PermissionMatrixRow> PermissionRepository::GetUserOverridesByUserID(int64_t user_id) {
  auto rs = DB.query(
      "SELECT user_id, module_code, action, allowed FROM mk_sys_user_permissions WHERE user_id = $1 "
      "ORDER BY module_code, action",
      {db::Param::i64(user_id)});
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

void PermissionRepository::SaveUserOverrides(int64_t user_id, const std::vector<UserPermissionRequest>& entries) {
  logging::line("➡️ REPO SaveUserOverrides START");
  logging::logf("USER: {}", user_id);
  logging::logf("ROWS: {}", entries.size());

  std::optional<db::PgTx> tx;
  try {
    tx.emplace(DB.begin());
  } catch (const std::exception& e) {
    logging::logf("❌ TX BEGIN ERROR: {}", e.what());
    throw;
  }
  // Any throw below leaves tx uncommitted; its destructor rolls back, so the
  // earlier overrides stay as they were.
  try {
    tx->exec("DELETE FROM mk_sys_user_permissions WHERE user_id = $1", {db::Param::i64(user_id)});
  } catch (const std::exception& e) {
    logging::logf("❌ DELETE ERROR: {}", e.what());
    throw;
  }
  for (const auto& entry : entries) {
    if (is_blank(entry.Module)) {
      logging::logf("⚠️ SKIP EMPTY MODULE user={} action={}", user_id, entry.Action);
      continue;
    }
    try {
      tx->exec("INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES ($1, $2, $3, $4)",
               {db::Param::i64(user_id), db::Param::str(entry.Module), db::Param::str(entry.Action),
                db::Param::boolean(entry.Allowed)});
    } catch (const std::exception& e) {
      logging::logf("❌ INSERT ERROR: {}", e.what());
      throw;
    }
  }
  try {
    tx->commit();
  } catch (const std::exception& e) {
    logging::logf("❌ COMMIT ERROR: {}", e.what());
    throw;
  }
  logging::line("✅ REPO SaveUserOverrides DONE");
}

}  // namespace korvel::authz
