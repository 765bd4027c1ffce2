/*
 * Answers permission questions as JSON arrays. Each handler first requires claims in the request
 * context (401 without them), then runs its database work inside a failure table that turns
 * exceptions into HTTP errors, and writes the 200 reply once the array is complete. Three handlers
 * answer for the caller from the claims; the last answers for the user named in the path. No
 * decisions at all give an empty array, not an error.
 */
#include "authz/effective_permission_handlers.h"

#include "auth/claims.h"
#include "authz/effective_permissions.h"
#include "authz/permission_repository.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "http/failures.h"
#include "http/params.h"
#include "http/reply.h"

#include <fmt/ranges.h>

namespace korvel::authz {
namespace {

// The statement's own words are the answer.
const http::FailureTable kDecisionFailures{{http::Caught::any, 500, "{}"}};
// A role code that is not found answers 500 with the same words as a database failure, but only
// the second entry carries a text for the log.
const http::FailureTable kRoleResolveFailures{
    {http::Caught::not_found, 500, "role resolve error"},
    {http::Caught::any, 500, "role resolve error", "[permission matrix] {}"},
};
const http::FailureTable kMatrixFailures{{http::Caught::any, 500, "db error", "[permission matrix] {}"}};
// The words of the user routes of the permission screens
// (/api/users/{id}/permissions, /api/users/{id}/admin-reset-password).
const http::FailureTable kUserDecisionFailures{
    {http::Caught::not_found, 404, "user not found"},
    {http::Caught::any, 500, "db error", "[user effective permissions] {}"},
};

// Claims without a department list count as having no departments, so the resolvers always get a
// list, possibly empty.
std::vector<std::string> DepartmentsOf(const auth::Claims& c) {
  return c.DepartmentCodes.value_or(std::vector<std::string>{});
}

void WritePair(json::Writer& w, const std::string& module, const std::string& action, bool allowed) {
  w.begin_object().key("module").string(module).key("action").string(action).key("allowed").boolean(allowed);
  w.end_object();
}

}  // namespace

void GetUserRoutePermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto caller = auth::GetClaimsFromContext(req.ctx);
  if (!caller) throw http::ErrorReply(401, "unauthorized");
  auto decisions = kDecisionFailures(
      [&] { return ResolveRouteAccess(*deps.pg, caller->ID, caller->RoleID, DepartmentsOf(*caller)); });
  json::Writer w;
  w.begin_array();
  for (const auto& d : decisions) {
    // A null decision is neither yes nor no: the route is logged and left out of the array, so the
    // front-end sees no entry for it instead of can_access false.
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
  auto caller = auth::GetClaimsFromContext(req.ctx);
  if (!caller) throw http::ErrorReply(401, "unauthorized");
  auto departments = DepartmentsOf(*caller);
  logging::logf("🧪 EFFECTIVE PERM | user={} role={} depts={}", caller->ID, caller->RoleID,
                fmt::format("[{}]", fmt::join(departments, " ")));
  auto decisions =
      kDecisionFailures([&] { return ResolveEffectivePairs(*deps.pg, caller->ID, caller->RoleID, departments); });
  json::Writer w;
  w.begin_array();
  for (const auto& d : decisions) {
    // Null decisions are left out here too, but without a log line.
    if (d.Allowed) WritePair(w, d.Module, d.Action, *d.Allowed);
  }
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

void GetMyPermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto caller = auth::GetClaimsFromContext(req.ctx);
  if (!caller) throw http::ErrorReply(401, "unauthorized");
  // The role id is looked up from the code in the claims, not taken from their RoleID as in the
  // two handlers above. The lookup and the matrix read have separate tables, so the answer tells
  // which of them failed.
  int64_t role_id = kRoleResolveFailures([&] { return RoleIDByCode(*deps.pg, caller->RoleCode); });
  // Only the role is passed, so the matrix shows that role's grants and takes no account of the
  // caller's own id or departments.
  auto grants = kMatrixFailures([&] { return PermissionRepository(*deps.pg).GetPermissionMatrixForRoles({role_id}); });
  json::Writer w;
  w.begin_array();
  for (const auto& g : grants) WritePair(w, g.Module, g.Action, g.Allowed);
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

void GetUserEffectivePermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
  auto user_id = http::path_int64(req, "id");
  // A missing id, zero or a negative number is refused before any query runs.
  if (!user_id || *user_id <= 0) throw http::ErrorReply(400, "invalid id");
  auto decisions = kUserDecisionFailures([&] { return ResolveUserEffectivePermissions(*deps.pg, *user_id); });
  json::Writer w;
  w.begin_array();
  // Allowed is a plain value here, with no null to skip: pairs that could not be decided were
  // already dropped by the resolver.
  for (const auto& d : decisions) {
    w.begin_object().key("module").string(d.Module).key("action").string(d.Action).key("allowed").boolean(d.Allowed);
    w.key("level").string(DecidingLevelName(d.Level)).end_object();
  }
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::authz
