#include "authz/route_guard.h"

#include "auth/claims.h"
#include "authz/permission_repository.h"
#include "authz/piyasa_scope.h"
#include "authz/route_decision_cache.h"
#include "authz/user_state.h"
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

// What a user who must change the password may still reach: the change
// itself and the own permissions (the page that asks for the change needs
// them). Logout is public.
bool AllowedBeforePasswordChange(const std::string& tmpl, const std::string& method) {
  return (tmpl == "/api/password/change" && method == "POST") ||
         (tmpl == "/api/permissions/effective" && method == "GET");
}

// The token's claims brought up to the user's standing now. A guard that
// cannot tell whether the caller still may work refuses: 401 when the
// account is gone or inactive (the session is over), 403 as for a chain
// that cannot be read when the standing cannot be read (the session may
// well go on once the database answers, so it must not look ended).
struct Caller {
  std::shared_ptr<const auth::Claims> claims;
  int refusal = 0;
  std::string_view text;
};

Caller CurrentCaller(const std::shared_ptr<const auth::Claims>& token, UserStandingCache& standings,
                     db::PgPool& pool) {
  std::optional<UserStanding> standing;
  try {
    standing = standings.Get(pool, token->ID);
  } catch (const std::exception& e) {
    logging::logf("❌ AUTHZ: user read error user={} err={}", token->ID, e.what());
    return {nullptr, 403, "forbidden"};
  }
  if (!standing || !standing->Active) {
    logging::logf("⛔ AUTHZ: user inactive or missing user={}", token->ID);
    return {nullptr, 401, "unauthorized"};
  }
  return {CurrentClaims(token, *standing)};
}

}  // namespace

http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, std::shared_ptr<PiyasaCache> cache,
                                std::shared_ptr<RouteDecisionCache> decisions,
                                std::shared_ptr<UserStandingCache> standings, http::Handler next) {
  return [pool = std::move(pool), cache = std::move(cache), decisions = std::move(decisions),
          standings = std::move(standings), next = std::move(next)](http::Request& req, http::Response& res) {
    // Preflights carry no token; the CORS layer answers them.
    if (req.method == "OPTIONS") return next(req, res);

    auto token = auth::GetClaimsFromContext(req.ctx);
    if (!token) return http::write_error(res, 401, "unauthorized");
    // From here on the request, its handler included, sees the caller as
    // the account stands now.
    auto caller = CurrentCaller(token, *standings, *pool);
    if (!caller.claims) return http::write_error(res, caller.refusal, std::string(caller.text));
    const auto& claims = caller.claims;
    auth::WithClaims(req.ctx, claims);

    // The permission belongs to the registered template, so /api/users/7 and
    // /api/users/8 share the row of /api/users/{id}. The router sets the
    // template only when it matched a route.
    const std::string& tmpl = req.ctx.route_template;
    if (tmpl.empty()) {
      logging::logf("❌ AUTHZ: route not resolved: {} {}", req.method, req.path);
      return http::write_error(res, 403, "route not resolved");
    }
    if (claims->ForcePasswordChange && !AllowedBeforePasswordChange(tmpl, req.method)) {
      logging::logf("⛔ AUTHZ: password change required user={} {} {}", claims->ID, req.method, tmpl);
      return http::write_error(res, 403, std::string(kPasswordChangeRequired));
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
