#pragma once
#include "http/message.h"

#include <memory>
#include <string_view>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

class PiyasaCache;
class RouteDecisionCache;
class UserStandingCache;

// The answer to a user who must change the password first, on every
// protected route but the change itself and the own permissions.
inline constexpr std::string_view kPasswordChangeRequired = "Parola değişikliği gerekli";

// The permission check of a protected route: brings the token's claims up
// to the user's standing now (standings: kept for a second at most), so a
// deactivated user is refused 401 and a changed role or department list
// decides at once; refuses a user who must change the password; finds the matched route's
// template and method in mk_sys_routes and asks the permission chain; an
// allowed caller goes on with the market scope from cache attached. What
// the route's statement read for the caller is kept in decisions for a
// short time (route_decision_cache.h); answers and log lines are the same
// either way.
http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, std::shared_ptr<PiyasaCache> cache,
                                std::shared_ptr<RouteDecisionCache> decisions,
                                std::shared_ptr<UserStandingCache> standings, http::Handler next);

}  // namespace korvel::authz
