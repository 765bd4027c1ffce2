#include "authz/route_guard.h"

#include "base/log.h"
#include "auth/claims.h"
#include "authz/permission_repository.h"
#include "authz/piyasa_scope.h"
#include "db/pg.h"
#include "http/reply.h"

namespace korvel::authz {

http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, http::Handler next) {
  return [pool = std::move(pool), next = std::move(next)](http::Request& req, http::Response& res) {
    // Preflights carry no token; the CORS layer answers them.
    if (req.method == "OPTIONS") return next(req, res);

    auto claims = auth::GetClaimsFromContext(req.ctx);
    if (!claims) return http::write_error(res, 401, "unauthorized");

    // The permission belongs to the registered template, so /api/users/7 and
    // /api/users/8 share the row of /api/users/{id}. The router sets the
    // template only when it matched a route.
    const std::string& tmpl = req.ctx.route_template;
    if (tmpl.empty()) {
      logging::logf("❌ AUTHZ: route not resolved: {} {}", req.method, req.path);
      return http::write_error(res, 403, "route not resolved");
    }

    const auto departments = claims->DepartmentCodes.value_or(std::vector<std::string>{});
    PermissionRepository repo(*pool);
    // One statement reads the route row together with the chain's levels,
    // so a route deleted at run time refuses the very next request. When
    // that statement fails, the route row is read on its own: a failing
    // route table answers "route permission not found", a failing chain
    // "forbidden", each with its own log line.
    std::optional<RoutePermission> route;
    try {
      try {
        route = repo.ReadRouteWithChain(tmpl, req.method, claims->ID, claims->RoleID, departments);
      } catch (const std::exception&) {
        route = repo.ReadRoute(tmpl, req.method);
      }
      if (!route) throw db::DbError("no row");
    } catch (const std::exception&) {
      logging::logf("❌ AUTHZ: route not registered: {} {}", req.method, tmpl);
      return http::write_error(res, 403, "route permission not found");
    }

    bool allowed = false;
    try {
      allowed = repo.ResolvePermissionChain(*route, claims->ID, claims->RoleID, departments);
    } catch (const std::exception& e) {
      logging::logf("❌ AUTHZ: resolve error user={} {}:{} err={}", claims->ID, route->Module, route->Action, e.what());
      return http::write_error(res, 403, "forbidden");
    }
    if (!allowed) {
      logging::logf("⛔ AUTHZ: denied user={} {}:{}", claims->ID, route->Module, route->Action);
      return http::write_error(res, 403, "forbidden");
    }

    AttachPiyasaScope(req, *pool);
    next(req, res);
  };
}

}  // namespace korvel::authz
