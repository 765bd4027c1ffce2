#include "authz/effective_permissions.h"

#include "auth/claims.h"
#include "authz/permission_repository.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "http/reply.h"

#include <fmt/ranges.h>

namespace korvel::authz {
namespace {

// Each level keeps one row per pair, chosen as the chain chooses it: the
// override row, the department grant with the highest flag (true before
// false; NULL first, as ORDER BY allowed DESC puts it, so an unreadable
// flag fails the pair as it fails the chain), the role grant. The first
// level with a row decides; a pair no level mentions is denied.
// $1 user id, $2 role id, $3 department codes (an empty array skips level 2).
std::string decision_sql(bool with_path) {
  std::string targets = with_path ? "SELECT DISTINCT module_code, action, path FROM mk_sys_routes"
                                  : "SELECT DISTINCT module_code, action, ''::text AS path FROM mk_sys_routes";
  return fmt::format(R"SQL(
WITH targets AS ({}),
l1 AS (
  SELECT DISTINCT ON (module_code, action) module_code, action, allowed
  FROM mk_sys_user_permissions WHERE user_id = $1
  ORDER BY module_code, action),
l2 AS (
  SELECT DISTINCT ON (module_code, action) module_code, action, allowed
  FROM vw_role_dept_permissions WHERE role_id = $2 AND department_code = ANY($3::text[])
  ORDER BY module_code, action, allowed DESC),
l3 AS (
  SELECT DISTINCT ON (module_code, action) module_code, action, allowed
  FROM mk_sys_role_permissions WHERE role_id = $2
  ORDER BY module_code, action)
SELECT t.module_code, t.action, t.path,
       CASE WHEN l1.module_code IS NOT NULL THEN l1.allowed
            WHEN l2.module_code IS NOT NULL THEN l2.allowed
            WHEN l3.module_code IS NOT NULL THEN l3.allowed
            ELSE false END AS allowed
FROM targets t
LEFT JOIN l1 ON l1.module_code = t.module_code AND l1.action = t.action
LEFT JOIN l2 ON l2.module_code = t.module_code AND l2.action = t.action
LEFT JOIN l3 ON l3.module_code = t.module_code AND l3.action = t.action
ORDER BY {})SQL",
                     targets, with_path ? "t.path, t.module_code, t.action" : "t.module_code, t.action");
}

const std::string kPairsSql = decision_sql(false);
const std::string kRoutesSql = decision_sql(true);

std::string list_text(const std::vector<std::string>& items) { return fmt::format("[{}]", fmt::join(items, " ")); }

std::vector<PairDecision> resolve(db::PgPool& pool, const std::string& sql, int64_t user_id, int64_t role_id,
                                  const std::vector<std::string>& departments) {
  auto rs = pool.query(sql, {db::Param::i64(user_id), db::Param::i64(role_id), db::Param::text_array(departments)});
  std::vector<PairDecision> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    out.push_back({row.text(0), row.text(1), row.text(2), row.opt_bool(3)});
  }
  logging::logf("🔐 PERM SET user={} role={} dept={} pairs={}", user_id, role_id, list_text(departments), out.size());
  return out;
}

std::vector<std::string> departments_of(const auth::Claims& c) {
  return c.DepartmentCodes.value_or(std::vector<std::string>{});
}

void write_pair(json::Writer& w, const std::string& module, const std::string& action, bool allowed) {
  w.begin_object().key("module").string(module).key("action").string(action).key("allowed").boolean(allowed);
  w.end_object();
}

}  // namespace

std::vector<PairDecision> ResolveEffectivePairs(db::PgPool& pool, int64_t user_id, int64_t role_id,
                                                const std::vector<std::string>& department_codes) {
  return resolve(pool, kPairsSql, user_id, role_id, department_codes);
}

std::vector<PairDecision> ResolveRouteAccess(db::PgPool& pool, int64_t user_id, int64_t role_id,
                                             const std::vector<std::string>& department_codes) {
  return resolve(pool, kRoutesSql, user_id, role_id, department_codes);
}

void GetUserRoutePermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  std::vector<PairDecision> decisions;
  try {
    decisions = ResolveRouteAccess(*deps.pg, claims->ID, claims->RoleID, departments_of(*claims));
  } catch (const std::exception& e) {
    return http::write_error(res, 500, e.what());
  }
  json::Writer w;
  w.begin_array();
  for (const auto& d : decisions) {
    if (!d.Allowed) {
      logging::logf("PERM RESOLVE ERROR: allowed is NULL ({}:{})", d.Module, d.Action);
      continue;
    }
    w.begin_object().key("route").string(d.Path).key("can_access").boolean(*d.Allowed).end_object();
  }
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

void GetMyEffectivePermissions(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  auto departments = departments_of(*claims);
  logging::logf("🧪 EFFECTIVE PERM | user={} role={} depts={}", claims->ID, claims->RoleID, list_text(departments));
  std::vector<PairDecision> decisions;
  try {
    decisions = ResolveEffectivePairs(*deps.pg, claims->ID, claims->RoleID, departments);
  } catch (const std::exception& e) {
    return http::write_error(res, 500, e.what());
  }
  json::Writer w;
  w.begin_array();
  for (const auto& d : decisions) {
    if (d.Allowed) write_pair(w, d.Module, d.Action, *d.Allowed);
  }
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

void GetMyPermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  int64_t role_id = 0;
  try {
    auto rs = deps.pg->query("SELECT id FROM dfrole WHERE LOWER(code)=LOWER($1)", {db::Param::str(claims->RoleCode)});
    if (rs.empty()) return http::write_error(res, 500, "role resolve error");
    role_id = rs.rows[0].int64(0);
  } catch (const std::exception& e) {
    logging::LogError("permission matrix", e.what());
    return http::write_error(res, 500, "role resolve error");
  }
  std::vector<PermissionMatrixRow> grants;
  try {
    grants = PermissionRepository(*deps.pg).GetPermissionMatrixForRoles({role_id});
  } catch (const std::exception& e) {
    logging::LogError("permission matrix", e.what());
    return http::write_error(res, 500, "db error");
  }
  json::Writer w;
  w.begin_array();
  for (const auto& g : grants) write_pair(w, g.Module, g.Action, g.Allowed);
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::authz
