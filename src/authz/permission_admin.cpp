#include "authz/permission_admin.h"

#include "auth/claims.h"
#include "authz/admin_role.h"
#include "authz/permission_changes.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "http/params.h"
#include "http/reply.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace korvel::authz {
namespace {

// These answers never declared a type of their own; clients have always
// received them as the plain text the body sniffs as.
constexpr std::string_view kUntyped = "text/plain; charset=utf-8";

std::string success_json() {
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  return std::move(w).finish();
}

// Path ids of these endpoints name a role or a user: a decimal integer
// greater than 0. (Role ids that are not numbers once wrote grants for a
// role 0 that does not exist.)
std::optional<int64_t> path_id(const http::Request& req) {
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

}  // namespace

std::vector<PermissionMatrixRow> DecodePermissionMatrixRows(std::string_view body) {
  return json::decode_records<PermissionMatrixRow>(body, [](const boost::json::object& o, PermissionMatrixRow& r) {
    json::read(o, "role_id", r.RoleID);
    json::read(o, "role_code", r.RoleCode);
    json::read(o, "user_id", r.UserID);
    json::read(o, "module", r.Module);
    json::read(o, "module_code", r.ModuleCode);
    json::read(o, "action", r.Action);
    json::read(o, "allowed", r.Allowed);
    json::read(o, "source", r.Source);
  });
}

std::vector<UserPermissionRequest> DecodeUserPermissionRequests(std::string_view body) {
  return json::decode_records<UserPermissionRequest>(body, [](const boost::json::object& o, UserPermissionRequest& r) {
    json::read(o, "module", r.Module);
    json::read(o, "action", r.Action);
    json::read(o, "allowed", r.Allowed);
  });
}

void GetRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) return http::write_error(res, 401, "unauthorized");
  auto role_id = path_id(req);
  if (!role_id) return http::write_error(res, 400, "invalid id");
  db::ResultSet rs;
  try {
    rs = deps.pg->query("SELECT module_code, action, allowed FROM mk_sys_role_permissions WHERE role_id = $1",
                        {db::Param::i64(*role_id)});
  } catch (const std::exception& e) {
    logging::LogError("role permissions", e.what());
    return http::write_error(res, 500, "db error");
  }
  std::vector<PermissionMatrixRow> rows;
  try {
    for (const auto& row : rs.rows) {
      PermissionMatrixRow r;
      r.Module = db::ScanText(rs, row, 0);
      r.Action = db::ScanText(rs, row, 1);
      r.Allowed = db::ScanBool(rs, row, 2);
      r.Source = "role";
      rows.push_back(std::move(r));
    }
  } catch (const std::exception& e) {
    logging::LogError("role permissions", e.what());
    return http::write_error(res, 500, "scan error");
  }
  json::Writer w;
  w.list_or_null(rows, WritePermissionMatrixRow);
  http::write_json(res, 200, std::move(w).finish(), kUntyped);
}

void SaveRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  auto role_id = path_id(req);
  if (!role_id) return http::write_error(res, 400, "invalid id");
  std::vector<PermissionMatrixRow> body;
  try {
    body = DecodePermissionMatrixRows(req.body);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "bad payload");
  }

  std::vector<PermissionMatrixRow> before;
  try {
    before = PermissionRepository(*deps.pg).GetPermissionMatrixForRoles({*role_id});
  } catch (const std::exception& e) {
    logging::LogError("role permissions before save", e.what());
  }
  std::unordered_map<std::string, bool> old;
  for (const auto& r : before) old[PairKey(r.Module, r.Action)] = r.Allowed;
  std::vector<PermissionChange> changes;
  for (const auto& row : body) {
    auto it = old.find(PairKey(row.Module, row.Action));
    bool was = it != old.end() && it->second;
    if (was != row.Allowed) changes.push_back({row.Module, row.Action, was, row.Allowed});
  }

  std::optional<db::PgTx> tx;
  try {
    tx.emplace(deps.pg->begin());
  } catch (const std::exception& e) {
    logging::LogError("role permissions save", e.what());
    return http::write_error(res, 500, "tx error");
  }
  // The first failed row ends the save; tx rolls everything back.
  for (const auto& row : body) {
    try {
      tx->exec(
          "INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT (role_id, module_code, action) DO UPDATE SET allowed = EXCLUDED.allowed",
          {db::Param::i64(*role_id), db::Param::str(row.Module), db::Param::str(row.Action),
           db::Param::boolean(row.Allowed)});
    } catch (const std::exception& e) {
      logging::LogError("role permissions save", e.what());
      return http::write_error(res, 500, "exec error");
    }
  }
  try {
    tx->commit();
  } catch (const std::exception& e) {
    logging::LogError("role permissions save", e.what());
    return http::write_error(res, 500, "commit error");
  }

  if (!changes.empty()) {
    auto e = PermissionChangeEntry(*claims);
    e.ActionType = "role_permission_change";
    e.ActionCategory = "role_permission";
    e.ActionTarget = "/api/roles/" + std::to_string(*role_id) + "/permissions";
    e.Description = "role permission matrix updated";
    e.ChangeBefore = PermissionsJson(before, WritePermissionMatrixRow);
    e.ChangeAfter = ChangesJson(changes);
    auditlog::Enqueue(req.ctx, std::move(e));
  }
  http::write_json(res, 200, success_json(), kUntyped);
}

void GetUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) return http::write_error(res, 401, "unauthorized");
  auto user_id = path_id(req);
  if (!user_id) return http::write_error(res, 400, "invalid id");
  std::vector<PermissionMatrixRow> rows;
  try {
    rows = PermissionRepository(*deps.pg).GetUserOverridesByUserID(*user_id);
  } catch (const std::exception& e) {
    logging::LogError("user permissions", e.what());
    return http::write_error(res, 500, "db error");
  }
  json::Writer w;
  w.begin_array();
  for (const auto& r : rows) WritePermissionMatrixRow(w, r);
  w.end_array();
  http::write_json(res, 200, std::move(w).finish(), "application/json");
}

void SaveUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  auto user_id = path_id(req);
  if (!user_id) return http::write_error(res, 400, "invalid id");
  std::vector<UserPermissionRequest> body;
  try {
    body = DecodeUserPermissionRequests(req.body);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "bad payload");
  }

  PermissionRepository repo(*deps.pg);
  // Overrides decide before every role grant: on an administrator they are
  // an administrator's business only.
  if (!claims->IsAdmin()) {
    try {
      if (UserHoldsAdminRole(*deps.pg, *user_id)) {
        logging::logf("⛔ user permissions: user={} may not change overrides of administrator {}", claims->ID,
                      *user_id);
        return http::write_error(res, 403, "forbidden");
      }
    } catch (const std::exception& e) {
      logging::LogError("user permissions", e.what());
      return http::write_error(res, 500, "db error");
    }
  }

  std::vector<PermissionMatrixRow> before;
  try {
    before = repo.GetUserOverridesByUserID(*user_id);
  } catch (const std::exception& e) {
    logging::LogError("user permissions before save", e.what());
  }
  std::unordered_map<std::string, bool> old;
  for (const auto& r : before) old[PairKey(r.Module, r.Action)] = r.Allowed;
  std::map<std::string, bool> wanted;  // a pair given twice: the later entry counts
  for (const auto& e : body) wanted[PairKey(e.Module, e.Action)] = e.Allowed;
  std::vector<PermissionChange> changes;
  for (const auto& [key, allowed] : wanted) {
    auto it = old.find(key);
    bool was = it != old.end() && it->second;
    if (was == allowed || std::count(key.begin(), key.end(), ':') != 1) continue;
    auto colon = key.find(':');
    changes.push_back({key.substr(0, colon), key.substr(colon + 1), was, allowed});
  }

  try {
    repo.SaveUserOverrides(*user_id, body);
  } catch (const std::exception&) {
    return http::write_error(res, 500, "db error");
  }

  if (!changes.empty()) {
    auto e = PermissionChangeEntry(*claims);
    try {
      auto rs = deps.pg->query("SELECT username FROM mk_dfusr WHERE id = $1", {db::Param::i64(*user_id)});
      if (!rs.empty()) e.TargetUsername = rs.rows[0].text(0);
    } catch (const std::exception& ex) {
      logging::LogError("user permissions target name", ex.what());
    }
    e.ActionType = "user_permission_change";
    e.ActionCategory = "permission";
    e.ActionTarget = "/api/users/" + std::to_string(*user_id) + "/permissions";
    e.Description = "user permission overrides updated";
    e.TargetDfUsrID = *user_id;
    e.ChangeBefore = PermissionsJson(before, WritePermissionMatrixRow);
    e.ChangeAfter = ChangesJson(changes);
    auditlog::Enqueue(req.ctx, std::move(e));
  }
  http::write_json(res, 200, success_json(), "application/json");
}

}  // namespace korvel::authz
