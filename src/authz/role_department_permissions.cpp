#include "authz/role_department_permissions.h"

#include "auth/claims.h"
#include "authz/permission_changes.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "http/params.h"
#include "http/reply.h"

#include <boost/json.hpp>

#include <map>
#include <unordered_map>

namespace korvel::authz {
namespace {

struct ModuleLookupOption {
  std::string Value, Label;
};
struct ModuleActionLookupOption {
  std::string ModuleCode, Action;
};
struct RoleDeptPermissionSummary {
  int64_t RoleID = 0;
  std::string RoleTitle, DepartmentCode, DepartmentTitle;
  std::map<std::string, bool> ModuleFlags;  // written in key order
};

// A failure of one step of the overview, answered with its own message.
struct StepError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <typename Fn>
auto step(const char* message, Fn&& fn) {
  try {
    return fn();
  } catch (const StepError&) {
    throw;
  } catch (const std::exception& e) {
    logging::LogError(message, e.what());
    throw StepError(message);
  }
}

constexpr const char* kOverviewRows = R"SQL(
WITH role_depts AS (
  SELECT DISTINCT role_id, department_code FROM mk_sys_role_department_permissions
), base AS (
  SELECT rd.role_id,
         COALESCE(NULLIF(r.title, ''), r.code, rd.role_id::text) AS role_title,
         rd.department_code,
         COALESCE(d.title, rd.department_code) AS department_title
  FROM role_depts rd
  LEFT JOIN dfrole r ON r.id = rd.role_id
  LEFT JOIN mk_dprt d ON d.code = rd.department_code
  WHERE $1 = ''
     OR COALESCE(NULLIF(r.title, ''), r.code) ILIKE '%' || $1 || '%'
     OR d.title ILIKE '%' || $1 || '%'
     OR rd.department_code ILIKE '%' || $1 || '%'
     OR rd.role_id::text ILIKE '%' || $1 || '%'
), agg AS (
  SELECT p.role_id, p.department_code, lower(p.module_code) AS module_code, lower(p.action) AS action,
         BOOL_OR(p.allowed) AS has_allowed
  FROM mk_sys_role_department_permissions p
  JOIN base b ON b.role_id = p.role_id AND b.department_code = p.department_code
  GROUP BY p.role_id, p.department_code, lower(p.module_code), lower(p.action)
)
SELECT b.role_id, b.role_title, b.department_code, b.department_title,
       COALESCE((SELECT jsonb_object_agg(a.module_code || '|' || a.action, a.has_allowed)
                 FROM agg a WHERE a.role_id = b.role_id AND a.department_code = b.department_code),
                '{}'::jsonb) AS module_flags
FROM base b
ORDER BY b.role_title, b.department_title)SQL";

std::map<std::string, bool> parse_flags(const std::string& text) {
  std::map<std::string, bool> flags;
  auto v = json::parse(text);
  for (const auto& kv : json::as_object(v, "module_flags")) {
    if (kv.value().is_null()) flags[std::string(kv.key())] = false;
    else flags[std::string(kv.key())] = json::to_bool(kv.value(), "module_flags");
  }
  return flags;
}

void write_success(http::Response& res) {
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace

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

std::vector<RoleDepartmentPermission> DecodeRoleDepartmentPermissions(std::string_view body) {
  return json::decode_records<RoleDepartmentPermission>(
      body, [](const boost::json::object& o, RoleDepartmentPermission& p) {
        json::read(o, "role_id", p.RoleID);
        json::read(o, "department_code", p.DepartmentCode);
        json::read(o, "module", p.Module);
        json::read(o, "action", p.Action);
        json::read(o, "allowed", p.Allowed);
        json::read(o, "source", p.Source);
      });
}

std::vector<RoleDepartmentPermission> RoleDepartmentPermissionRepo::Get(int64_t role_id,
                                                                        const std::string& department_code) {
  auto rs = db_.query(
      "SELECT rdp.module_code, rdp.action, rdp.allowed FROM vw_role_dept_permissions rdp "
      "WHERE rdp.role_id = $1 AND rdp.department_code = $2 ORDER BY rdp.module_code, rdp.action",
      {db::Param::i64(role_id), db::Param::str(department_code)});
  std::vector<RoleDepartmentPermission> out;
  for (const auto& row : rs.rows) {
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
    try {
      tx.exec(
          "INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed) "
          "VALUES ($1, $2, $3, $4, $5) "
          "ON CONFLICT ON CONSTRAINT uq_role_dept_module_action DO UPDATE SET allowed = EXCLUDED.allowed",
          {db::Param::i64(role_id), db::Param::str(department_code), db::Param::str(row.Module),
           db::Param::str(row.Action), db::Param::boolean(row.Allowed)});
    } catch (const std::exception& e) {
      logging::logf("❌ UPSERT FAIL role={} dept={} module={} action={} allowed={} err={}", role_id, department_code,
                    row.Module, row.Action, row.Allowed, e.what());
      throw;  // tx rolls back as it goes out of scope
    }
  }
  tx.commit();
}

void SeedAdminRoleDepartments(db::PgPool& pool) {
  auto role = pool.query("SELECT id FROM dfrole WHERE code = 'admin'");
  if (role.empty()) throw db::DbError("no role with code 'admin'");
  pool.query(
      "INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed) "
      "SELECT $1, d.code, r.module_code, r.action, true "
      "FROM mk_dprt d CROSS JOIN (SELECT DISTINCT module_code, action FROM mk_sys_routes) r "
      "ON CONFLICT (role_id, department_code, module_code, action) DO NOTHING",
      {db::Param::i64(role.rows[0].int64(0))});
}

void RoleDepartmentPermissionHandler::List(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) return http::write_error(res, 401, "unauthorized");
  std::string search(text::trim_space(req.query("search")));
  db::PgPool& pool = *deps.pg;

  std::vector<ModuleLookupOption> modules;
  std::vector<ModuleActionLookupOption> actions;
  std::vector<RoleDeptPermissionSummary> rows;
  try {
    auto rs = step("module lookup error",
                   [&] { return pool.query("SELECT code AS value, name AS label FROM mk_sys_modules ORDER BY id"); });
    step("module lookup scan error", [&] {
      for (const auto& row : rs.rows) modules.push_back({db::ScanText(rs, row, 0), db::ScanText(rs, row, 1)});
      return 0;
    });

    rs = step("module action lookup error", [&] {
      return pool.query(
          "SELECT DISTINCT lower(module_code) AS module_code, lower(action) AS action FROM ("
          "SELECT module_code, action FROM mk_sys_routes UNION ALL "
          "SELECT module_code, action FROM mk_sys_role_department_permissions) pairs "
          "WHERE module_code IS NOT NULL AND action IS NOT NULL ORDER BY 1, 2");
    });
    step("module action scan error", [&] {
      for (const auto& row : rs.rows) actions.push_back({db::ScanText(rs, row, 0), db::ScanText(rs, row, 1)});
      return 0;
    });

    rs = step("db error", [&] { return pool.query(kOverviewRows, {db::Param::str(search)}); });
    for (const auto& row : rs.rows) {
      RoleDeptPermissionSummary s;
      std::string flags;
      step("scan error", [&] {
        s.RoleID = row.int64(0);
        s.RoleTitle = db::ScanText(rs, row, 1);
        s.DepartmentCode = db::ScanText(rs, row, 2);
        s.DepartmentTitle = db::ScanText(rs, row, 3);
        flags = db::ScanText(rs, row, 4);
        return 0;
      });
      s.ModuleFlags = step("module flags parse error", [&] { return parse_flags(flags); });
      rows.push_back(std::move(s));
    }
  } catch (const StepError& e) {
    return http::write_error(res, 500, e.what());
  }

  json::Writer w;
  w.begin_object();
  w.key("modules").begin_array();
  for (const auto& m : modules) w.begin_object().key("value").string(m.Value).key("label").string(m.Label).end_object();
  w.end_array();
  w.key("module_actions").begin_array();
  for (const auto& a : actions)
    w.begin_object().key("module_code").string(a.ModuleCode).key("action").string(a.Action).end_object();
  w.end_array();
  w.key("rows").begin_array();
  for (const auto& s : rows) {
    w.begin_object();
    w.key("role_id").integer(s.RoleID);
    w.key("role_title").string(s.RoleTitle);
    w.key("department_code").string(s.DepartmentCode);
    w.key("department_title").string(s.DepartmentTitle);
    w.key("module_flags").begin_object();
    for (const auto& [k, v] : s.ModuleFlags) w.key(k).boolean(v);
    w.end_object();
    w.end_object();
  }
  w.end_array();
  w.end_object();
  http::write_json(res, 200, std::move(w).finish());
}

namespace {

// The role and department of the path; writes the error answer and returns
// false when one is not usable.
bool path_role_dept(http::Request& req, http::Response& res, int64_t& role_id, std::string& dept) {
  auto id = http::path_int64(req, "roleId");
  if (!id || *id <= 0) {
    http::write_error(res, 400, "invalid roleId");
    return false;
  }
  dept = req.var("deptCode");
  if (dept.empty()) {
    http::write_error(res, 400, "invalid deptCode");
    return false;
  }
  role_id = *id;
  return true;
}

}  // namespace

void RoleDepartmentPermissionHandler::Get(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) return http::write_error(res, 401, "unauthorized");
  int64_t role_id = 0;
  std::string dept;
  if (!path_role_dept(req, res, role_id, dept)) return;
  std::vector<RoleDepartmentPermission> rows;
  try {
    rows = RoleDepartmentPermissionRepo(*deps.pg).Get(role_id, dept);
  } catch (const std::exception& e) {
    logging::LogError("role dept permissions", e.what());
    return http::write_error(res, 500, "db error");
  }
  json::Writer w;
  w.list_or_null(rows, WriteRoleDepartmentPermission);
  http::write_json(res, 200, std::move(w).finish());
}

void RoleDepartmentPermissionHandler::Save(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  int64_t role_id = 0;
  std::string dept;
  if (!path_role_dept(req, res, role_id, dept)) return;
  std::vector<RoleDepartmentPermission> body;
  try {
    body = DecodeRoleDepartmentPermissions(req.body);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "bad payload");
  }

  RoleDepartmentPermissionRepo repo(*deps.pg);
  std::vector<RoleDepartmentPermission> before;
  try {
    before = repo.Get(role_id, dept);
  } catch (const std::exception& e) {
    logging::logf("OLD PERM LOAD ERROR: {}", e.what());
  }
  std::unordered_map<std::string, bool> old;
  for (const auto& p : before) old[PairKey(p.Module, p.Action)] = p.Allowed;
  std::vector<PermissionChange> changes;
  for (const auto& row : body) {
    auto it = old.find(PairKey(row.Module, row.Action));
    bool was = it != old.end() && it->second;
    if (was != row.Allowed) changes.push_back({row.Module, row.Action, was, row.Allowed});
  }

  try {
    repo.Save(role_id, dept, body);
  } catch (const std::exception& e) {
    logging::LogError("role dept permissions save", e.what());
    return http::write_error(res, 500, "save error");
  }

  if (!changes.empty()) {
    auto e = PermissionChangeEntry(*claims);
    e.ActionType = "role_department_permission_change";
    e.ActionCategory = "role_permission";
    e.ActionTarget = "/api/roles/" + std::to_string(role_id) + "/departments/" + dept + "/permissions";
    e.Description = "role+department permissions updated";
    e.ChangeBefore = PermissionsJson(before, WriteRoleDepartmentPermission);
    e.ChangeAfter = ChangesJson(changes);
    auditlog::Enqueue(req.ctx, std::move(e));
  }
  write_success(res);
}

}  // namespace korvel::authz
