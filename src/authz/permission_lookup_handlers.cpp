/*
 * Serves four option lists as JSON, each read from the database without using the request. Users,
 * roles and departments share one writer and differ only in their query and failure table. Modules
 * take a path of their own, with value and label as keys, a separate step for reading the rows and
 * a plain text content type.
 */
#include "authz/permission_lookup_handlers.h"

#include "authz/permission_lookups.h"
#include "base/json_writer.h"
#include "http/failures.h"
#include "http/reply.h"

namespace korvel::authz {
namespace {

// Each list has its own answer and log prefix, so both the client and the log show which one
// failed.
const http::FailureTable kUsersFailures{{http::Caught::any, 500, "users lookup error", "[users lookup error] {}"}};
const http::FailureTable kRolesFailures{{http::Caught::any, 500, "roles select error", "[roles select error] {}"}};
const http::FailureTable kDepartmentsFailures{
    {http::Caught::any, 500, "departments select error", "[departments select error] {}"}};
const http::FailureTable kModulesFailures{{http::Caught::any, 500, "db error", "[module lookup] {}"}};
const http::FailureTable kModuleScanFailures{{http::Caught::any, 500, "scan error", "[module lookup] {}"}};

// Always an array, [] when empty.
void WriteIdTitles(http::Response& res, const std::vector<IdTitle>& options) {
  json::Writer w;
  w.begin_array();
  for (const auto& o : options) w.begin_object().key("id").string(o.ID).key("title").string(o.Title).end_object();
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace

void GetUsersForPermissionSelectRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  // The query runs while the argument is evaluated, so a failure leaves before the writer touches
  // the response. The next two routes rely on the same order.
  WriteIdTitles(res, kUsersFailures([&] { return UsersForPermissionSelect(*deps.pg); }));
}

void GetRolesForPermissionSelectRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  WriteIdTitles(res, kRolesFailures([&] { return RolesForPermissionSelect(*deps.pg); }));
}

void GetDepartmentsForPermissionSelectRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  WriteIdTitles(res, kDepartmentsFailures([&] { return DepartmentsForPermissionSelect(*deps.pg); }));
}

void GetModuleLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  auto rs = kModulesFailures([&] { return QueryModules(*deps.pg); });
  // Kept apart from the query so that a row that cannot be read answers "scan error" rather than
  // "db error"; rs must stay alive until this step is done.
  auto modules = kModuleScanFailures([&] { return ReadModuleOptions(rs); });
  json::Writer w;
  w.list_or_null(modules, [](json::Writer& w, const ModuleOption& m) {
    w.begin_object().key("value").string(m.Value).key("label").string(m.Label).end_object();
  });
  // This answer never declared a type of its own; clients have always
  // received it as the plain text the body sniffs as.
  http::write_json(res, 200, std::move(w).finish(), "text/plain; charset=utf-8");
}

}  // namespace korvel::authz
