#pragma once
#include "http/message.h"

#include <memory>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

// The permission check of a protected route: finds the matched route's
// template and method in mk_sys_routes and asks the permission chain.
http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, http::Handler next);

}  // namespace korvel::authz
