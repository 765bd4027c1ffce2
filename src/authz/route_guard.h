#pragma once
#include "http/message.h"

#include <memory>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

class PiyasaCache;

// The permission check of a protected route: finds the matched route's
// template and method in mk_sys_routes and asks the permission chain; an
// allowed caller goes on with the market scope from cache attached.
http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, std::shared_ptr<PiyasaCache> cache,
                                http::Handler next);

}  // namespace korvel::authz
