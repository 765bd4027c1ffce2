#pragma once
// POST /api/auth/refresh: consumes the "mk_refresh" cookie's token and
// answers a new access token and a new cookie.
#include "http/message.h"

#include <memory>

namespace korvel::db {
class PgPool;
}
namespace korvel::app {
struct AppDeps;
}

namespace korvel::users {

http::Handler AuthRefreshHandler(std::shared_ptr<db::PgPool> pool);
http::Handler MakeAuthRefreshHandler(const app::AppDeps& deps);

}  // namespace korvel::users
