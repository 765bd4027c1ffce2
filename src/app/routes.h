#pragma once
#include "deps/app_deps.h"
#include "http/router.h"

#include <memory>
#include <string_view>

namespace korvel::app {

// Builds the router: the front-end handler, then every row of the route
// table, each recorded in mk_sys_routes and granted to the administrator
// role (id 3) on the way.
std::shared_ptr<http::Router> InitRoutes(const AppDeps& deps);

// Records one route and the administrator's grant in one transaction;
// failures are only logged.
void autoRegisterRouteV3(db::PgPool& pool, std::string_view path, std::string_view method, std::string_view module,
                         std::string_view action);

}  // namespace korvel::app
