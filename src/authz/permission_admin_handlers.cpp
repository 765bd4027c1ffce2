/*
 * Serves the reads and saves of a role's grants and a user's overrides over HTTP. Each handler
 * checks the claims, then the path id, then on a save the body, so a request refused by one of
 * these checks causes no database work here. The steps that can fail run inside a failure table,
 * which turns what they throw into the reply's status and text. After a successful save both POST
 * handlers invalidate the caches, queue an activity entry if a flag changed, and only then answer.
 */
#include "authz/permission_admin_handlers.h"

#include "authz/cache_invalidation.h"
#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "authz/permission_admin.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "db/pg.h"
#include "http/failures.h"
#include "http/params.h"
#include "http/reply.h"

namespace korvel::authz {
namespace {

// These answers never declared a type of their own; clients have always
// received them as the plain text the body sniffs as.
constexpr std::string_view kUntyped = "text/plain; charset=utf-8";

// Wraps only the decoding of a body, so a failure of any kind there is the client's 400 and not a
// 500.
const http::FailureTable kPayloadFailures{{http::Caught::any, 400, "bad payload"}};
const http::FailureTable kRoleReadFailures{{http::Caught::any, 500, "db error", "[role permissions] {}"}};
const http::FailureTable kRoleScanFailures{{http::Caught::any, 500, "scan error", "[role permissions] {}"}};
// The named failures stand before the catch-all, which is left with such cases as a failed row of
// the upsert. A failed read of the state before the save does not get here: BestEffort logs it and
// the save goes on.
const http::FailureTable kRoleSaveFailures{
    {http::Caught::forbidden, 403, "forbidden", "⛔ role permissions: {}"},
    {http::is<db::TxBeginError>, 500, "tx error", "[role permissions save] {}"},
    {http::is<db::TxCommitError>, 500, "commit error", "[role permissions save] {}"},
    {http::Caught::any, 500, "exec error", "[role permissions save] {}"},
};
// Query and row reading share this table, so a NULL flag in one override also answers "db error";
// the role read tells the two apart.
const http::FailureTable kUserReadFailures{{http::Caught::any, 500, "db error", "[user permissions] {}"}};
// The save logs its own line for each step that fails.
const http::FailureTable kUserSaveFailures{
    {http::Caught::forbidden, 403, "forbidden", "⛔ user permissions: {}"},
    {http::Caught::any, 500, "db error"},
};

// Path ids of these endpoints name a role or a user: a decimal integer
// greater than 0. (Role ids that are not numbers once wrote grants for a
// role 0 that does not exist.)
int64_t PathID(const http::Request& req) {
  // A value that gives no number, 0 and -5 all end in the same 400.
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) throw http::ErrorReply(400, "invalid id");
  return *id;
}

// Request bodies: arrays of records (null reads as none). Throw
// json::DecodeError on malformed JSON or a value of the wrong type.
std::vector<PermissionMatrixRow> DecodePermissionMatrixRows(std::string_view body) {
  // The fields match what WritePermissionMatrixRow writes, so a matrix that was read can be sent
  // back. The save uses only module, action and allowed; the role written to is the one in the
  // path, whatever role_id a row carries.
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

// The decoded list is the user's whole new set, not an addition to it: a body of null or [] reads
// as no entries, and the save then removes the overrides the user had.
std::vector<UserPermissionRequest> DecodeUserPermissionRequests(std::string_view body) {
  return json::decode_records<UserPermissionRequest>(body, [](const boost::json::object& o, UserPermissionRequest& r) {
    json::read(o, "module", r.Module);
    json::read(o, "action", r.Action);
    json::read(o, "allowed", r.Allowed);
  });
}

std::string SuccessJson() {
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  return std::move(w).finish();
}

}  // namespace

void GetRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
  int64_t role_id = PathID(req);
  // Query and row reading are wrapped separately so that the reply tells a failed statement ("db
  // error") from an unreadable row ("scan error").
  auto rs = kRoleReadFailures([&] { return QueryRoleGrants(*deps.pg, role_id); });
  auto rows = kRoleScanFailures([&] { return ReadRoleGrantRows(rs); });
  json::Writer w;
  w.list_or_null(rows, WritePermissionMatrixRow);
  http::write_json(res, 200, std::move(w).finish(), kUntyped);
}

void SaveRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto caller = auth::GetClaimsFromContext(req.ctx);
  if (!caller) throw http::ErrorReply(401, "unauthorized");
  int64_t role_id = PathID(req);
  auto body = kPayloadFailures([&] { return DecodePermissionMatrixRows(req.body); });

  auto save = kRoleSaveFailures([&] { return SaveRoleGrants(*deps.pg, *caller, role_id, body); });
  // Must follow the save, which returns only after its commit: invalidated earlier, a cache could
  // be refilled from the old grants by a request running meanwhile. It does not depend on
  // save.Changes, because that list is compared with a state read outside the transaction.
  InvalidateAuthzCaches(deps);

  // Sending a flag that already stands, or a denial for a pair without a row, changes nothing and
  // leaves no entry.
  if (!save.Changes.empty()) {
    auto e = PermissionChangeEntry(*caller);
    e.ActionType = "role_permission_change";
    e.ActionCategory = "role_permission";
    e.ActionTarget = "/api/roles/" + std::to_string(role_id) + "/permissions";
    e.Description = "role permission matrix updated";
    // The two sides differ in extent: before holds the role's whole matrix as read, after holds
    // only the pairs whose flag changed.
    e.ChangeBefore = PermissionsJson(save.Before, WritePermissionMatrixRow);
    e.ChangeAfter = ChangesJson(save.Changes);
    deps.activity->Enqueue(req.ctx, std::move(e));
  }
  http::write_json(res, 200, SuccessJson(), kUntyped);
}

void GetUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
  int64_t user_id = PathID(req);
  auto rows = kUserReadFailures([&] { return PermissionRepository(*deps.pg).GetUserOverridesByUserID(user_id); });
  json::Writer w;
  // The array is opened before the loop, so a user without overrides gets [] and not null.
  w.begin_array();
  for (const auto& r : rows) WritePermissionMatrixRow(w, r);
  w.end_array();
  http::write_json(res, 200, std::move(w).finish(), "application/json");
}

void SaveUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto caller = auth::GetClaimsFromContext(req.ctx);
  if (!caller) throw http::ErrorReply(401, "unauthorized");
  int64_t user_id = PathID(req);
  auto body = kPayloadFailures([&] { return DecodeUserPermissionRequests(req.body); });

  auto save = kUserSaveFailures([&] { return SaveUserOverrideSet(*deps.pg, *caller, user_id, body); });
  InvalidateAuthzCaches(deps);

  if (!save.Changes.empty()) {
    auto e = PermissionChangeEntry(*caller);
    // May be empty, when the user has no row or the name could not be read; the entry is queued
    // all the same.
    e.TargetUsername = save.TargetUsername;
    e.ActionType = "user_permission_change";
    e.ActionCategory = "permission";
    e.ActionTarget = "/api/users/" + std::to_string(user_id) + "/permissions";
    e.Description = "user permission overrides updated";
    e.TargetDfUsrID = user_id;
    e.ChangeBefore = PermissionsJson(save.Before, WritePermissionMatrixRow);
    e.ChangeAfter = ChangesJson(save.Changes);
    deps.activity->Enqueue(req.ctx, std::move(e));
  }
  http::write_json(res, 200, SuccessJson(), "application/json");
}

}  // namespace korvel::authz
