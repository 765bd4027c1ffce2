#include "authz/route_guard.h"

#include "db/pg.h"

namespace korvel::authz {

http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, http::Handler next) {
  // Replaced by the permission chain; until then every caller with a valid
  // token passes.
  return [next = std::move(next)](http::Request& req, http::Response& res) { next(req, res); };
}

}  // namespace korvel::authz
