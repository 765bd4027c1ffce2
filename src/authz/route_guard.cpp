#include "authz/route_guard.h"

#include "auth/claims.h"
#include "authz/permission_repository.h"
#include "authz/piyasa_scope.h"
#include "authz/route_decision_cache.h"
#include "base/log.h"
#include "db/pg.h"
#include "http/reply.h"

namespace korvel::authz {
namespace {

// The route row of (template, method), with the chain's levels when they
// can be read together. One statement reads both, so a guarded request
// costs one round trip, and none while the cache holds its answer. When
// that statement fails, the route row is read on its own and the chain
// then reads its levels one by one: a failing route table answers "route
// permission not found", a failing chain "forbidden", each with its own log
// line. nullopt when the route is not
// registered or its row cannot be read. A successful read of the one
// statement is kept in the cache for a short time; the fallback's answers
// never are, so a failing database is asked again on the next request.
std::optional<RoutePermission> ReadGuardedRoute(PermissionRepository& repo, RouteDecisionCache& cache,
                                                const std::string& tmpl, const std::string& method,
                                                const auth::Claims& claims,
                                                const std::vector<std::string>& departments) {
  RouteDecisionKey key{claims.ID, claims.RoleID, departments, tmpl, method};
  if (auto kept = cache.Find(key)) return std::move(*kept);
  try {
    auto ticket = cache.BeginRead();
    auto route = repo.ReadRouteWithChain(tmpl, method, claims.ID, claims.RoleID, departments);
    if (Cacheable(route)) cache.Store(key, route, ticket);
    return route;
  } catch (const std::exception&) {
    // Fallback: the route row alone (see above).
  }
  try {
    return repo.ReadRoute(tmpl, method);
  } catch (const std::exception&) {
    // An unreadable route table refuses as an unregistered route does; the
    // caller logs it as such.
    return std::nullopt;
  }
}

}  // namespace

http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, std::shared_ptr<PiyasaCache> cache,
                                std::shared_ptr<RouteDecisionCache> decisions, http::Handler next) {
  return [pool = std::move(pool), cache = std::move(cache), decisions = std::move(decisions),
          next = std::move(next)](http::Request& req, http::Response& res) {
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
    auto route = ReadGuardedRoute(repo, *decisions, tmpl, req.method, *claims, departments);
    if (!route) {
      logging::logf("❌ AUTHZ: route not registered: {} {}", req.method, tmpl);
      return http::write_error(res, 403, "route permission not found");
    }

    bool allowed = false;
    try {
      allowed = repo.ResolvePermissionChain(*route, claims->ID, claims->RoleID, departments);
    } catch (const std::exception& e) {
      // A chain that cannot be read denies: the caller gets the same answer
      // as a denial, the failure goes to the log.
      logging::logf("❌ AUTHZ: resolve error user={} {}:{} err={}", claims->ID, route->Module, route->Action, e.what());
      return http::write_error(res, 403, "forbidden");
    }
    if (!allowed) {
      logging::logf("⛔ AUTHZ: denied user={} {}:{}", claims->ID, route->Module, route->Action);
      return http::write_error(res, 403, "forbidden");
    }

    AttachPiyasaScope(req, *cache, *pool);
    next(req, res);
  };
}

}  // namespace korvel::authz
