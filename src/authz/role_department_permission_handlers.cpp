/*
 * Answers the overview, the read and the save of role+department grants as JSON. Each handler
 * first demands claims, then takes its input from the path, query or body, and runs its database
 * steps inside failure tables that fix the status, the answer and the log line. A save goes
 * through SaveRoleDeptGrants, then drops the authorization caches, and last queues an activity
 * entry built from what that call returned.
 */
#include "authz/role_department_permission_handlers.h"

#include "authz/cache_invalidation.h"
#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "authz/permission_lookups.h"
#include "authz/role_department_overview.h"
#include "authz/role_department_permissions.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/utf8.h"
#include "http/failures.h"
#include "http/params.h"
#include "http/reply.h"

namespace korvel::authz {
namespace {

// The overview answers each failed step with the step's own words, which
// are also its log line's scope.
const http::FailureTable kModulesFailures{
    {http::Caught::any, 500, "module lookup error", "[module lookup error] {}"}};
const http::FailureTable kModulesScanFailures{
    {http::Caught::any, 500, "module lookup scan error", "[module lookup scan error] {}"}};
const http::FailureTable kActionsFailures{
    {http::Caught::any, 500, "module action lookup error", "[module action lookup error] {}"}};
const http::FailureTable kActionsScanFailures{
    {http::Caught::any, 500, "module action scan error", "[module action scan error] {}"}};
const http::FailureTable kOverviewFailures{{http::Caught::any, 500, "db error", "[db error] {}"}};
// The specific row stands ahead of the catch-all, since any covers a DecodeError too. Flags that
// are not an object of booleans thus answer "module flags parse error", and a row that cannot be
// read answers "scan error".
const http::FailureTable kOverviewScanFailures{
    {http::is<json::DecodeError>, 500, "module flags parse error", "[module flags parse error] {}"},
    {http::Caught::any, 500, "scan error", "[scan error] {}"},
};

// Unlike its neighbours this table gives no log text: a malformed body is the client's error and
// is answered with 400 alone.
const http::FailureTable kPayloadFailures{{http::Caught::any, 400, "bad payload"}};
const http::FailureTable kReadFailures{{http::Caught::any, 500, "db error", "[role dept permissions] {}"}};
// Forbidden comes from the administrator-role check at the start of SaveRoleDeptGrants; every
// other exception, a failed upsert included, becomes a 500.
const http::FailureTable kSaveFailures{
    {http::Caught::forbidden, 403, "forbidden", "⛔ role dept permissions: {}"},
    {http::Caught::any, 500, "save error", "[role dept permissions save] {}"},
};

struct PathRoleDept {
  int64_t RoleID;
  std::string DepartmentCode;
};

PathRoleDept PathRoleDeptOf(const http::Request& req) {
  auto id = http::path_int64(req, "roleId");
  // A role id of 0 or -3 gets the same 400 as one that yields no number, so no query runs for it.
  if (!id || *id <= 0) throw http::ErrorReply(400, "invalid roleId");
  std::string dept = req.var("deptCode");
  if (dept.empty()) throw http::ErrorReply(400, "invalid deptCode");
  return {*id, std::move(dept)};
}

// A request body: an array of records (null reads as none). Throws
// json::DecodeError on malformed JSON or a value of the wrong type.
std::vector<RoleDepartmentPermission> DecodeRoleDepartmentPermissions(std::string_view body) {
  return json::decode_records<RoleDepartmentPermission>(
      body, [](const boost::json::object& o, RoleDepartmentPermission& p) {
        // The body's role_id and department_code are decoded, but the upsert takes both from the
        // path: a record naming role 9, posted to role 5, is stored for role 5. The source is not
        // stored either.
        json::read(o, "role_id", p.RoleID);
        json::read(o, "department_code", p.DepartmentCode);
        json::read(o, "module", p.Module);
        json::read(o, "action", p.Action);
        json::read(o, "allowed", p.Allowed);
        json::read(o, "source", p.Source);
      });
}

std::string OverviewJson(const std::vector<ModuleOption>& modules, const std::vector<ModuleActionOption>& actions,
                         const std::vector<RoleDeptPermissionSummary>& rows) {
  json::Writer w;
  w.begin_object();
  // All three lists are written as arrays even when empty, so the screen gets [] and not null.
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
    // The keys here are data, not fixed names: each "module|action" pair that has a flag becomes a
    // member of its own.
    for (const auto& [k, v] : s.ModuleFlags) w.key(k).boolean(v);
    w.end_object();
    w.end_object();
  }
  w.end_array();
  w.end_object();
  return std::move(w).finish();
}

}  // namespace

void RoleDepartmentPermissionHandler::List(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
  std::string search(text::trim_space(req.query("search")));
  db::PgPool& pool = *deps.pg;

  // The three reads run in turn and the first failure ends the request, so a partial overview is
  // never sent. One rs serves all three queries, so each result has to be turned into its own list
  // before the next query replaces it.
  auto rs = kModulesFailures([&] { return QueryModules(pool); });
  auto modules = kModulesScanFailures([&] { return ReadModuleOptions(rs); });
  rs = kActionsFailures([&] { return QueryModuleActions(pool); });
  auto actions = kActionsScanFailures([&] { return ReadModuleActions(rs); });
  rs = kOverviewFailures([&] { return QueryRoleDeptOverview(pool, search); });
  auto rows = kOverviewScanFailures([&] { return ReadRoleDeptOverview(rs); });

  http::write_json(res, 200, OverviewJson(modules, actions, rows));
}

void RoleDepartmentPermissionHandler::Get(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
  auto path = PathRoleDeptOf(req);
  auto rows = kReadFailures([&] { return RoleDepartmentPermissionRepo(*deps.pg).Get(path.RoleID, path.DepartmentCode); });
  json::Writer w;
  w.list_or_null(rows, WriteRoleDepartmentPermission);
  http::write_json(res, 200, std::move(w).finish());
}

void RoleDepartmentPermissionHandler::Save(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) throw http::ErrorReply(401, "unauthorized");
  auto path = PathRoleDeptOf(req);
  // The whole body is decoded before anything is written, so one record with a wrong type refuses
  // all of them.
  auto body = kPayloadFailures([&] { return DecodeRoleDepartmentPermissions(req.body); });

  auto save = kSaveFailures([&] { return SaveRoleDeptGrants(*deps.pg, *claims, path.RoleID, path.DepartmentCode, body); });
  // This has to follow the committed save: dropped earlier, an entry could be filled again from
  // the old grants by a request running meanwhile. It also runs when no flag changed. A failed
  // save throws above and leaves the caches alone.
  InvalidateAuthzCaches(deps);

  // Sending the stored flags again changes no pair, so the answer is still success but no activity
  // entry is queued.
  if (!save.Changes.empty()) {
    auto e = PermissionChangeEntry(*claims);
    e.ActionType = "role_department_permission_change";
    e.ActionCategory = "role_permission";
    e.ActionTarget =
        "/api/roles/" + std::to_string(path.RoleID) + "/departments/" + path.DepartmentCode + "/permissions";
    e.Description = "role+department permissions updated";
    // The two sides differ in extent: before holds all the grants the role had in the department,
    // after only the changed pairs.
    e.ChangeBefore = PermissionsJson(save.Before, WriteRoleDepartmentPermission);
    e.ChangeAfter = ChangesJson(save.Changes);
    deps.activity->Enqueue(req.ctx, std::move(e));
  }
  json::Writer w;
  // Rows skipped for an empty module do not alter this answer; they show only in the log.
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::authz
