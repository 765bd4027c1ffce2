#pragma once
// POST /api/auth/refresh: consumes the "mk_refresh" cookie's token and
// answers a new access token and a new cookie.
#include "deps/app_deps.h"
#include "http/message.h"

#include <memory>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

void AuthRefreshHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::users
