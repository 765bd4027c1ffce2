#pragma once
#include "http/message.h"

#include <memory>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

class PiyasaCache;
class RouteDecisionCache;

// The permission check of a protected route: finds the matched route's
// template and method in mk_sys_routes and asks the permission chain; an
// allowed caller goes on with the market scope from cache attached. What
// the route's statement read for the caller is kept in decisions for a
// short time (route_decision_cache.h); answers and log lines are the same
// either way.
http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, std::shared_ptr<PiyasaCache> cache,
                                std::shared_ptr<RouteDecisionCache> decisions, http::Handler next);

}  // namespace korvel::authz
