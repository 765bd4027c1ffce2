#include "app/routes.h"

#include "app/frontend.h"
#include "base/log.h"
#include "app/route_table.h"
#include "app/startup_step.h"
#include "auth/bearer.h"
#include "authz/route_guard.h"
#include "db/pg.h"
#include "http/failure_guard.h"
#include "http/reply.h"
#include "sql/statements.h"

#include <fmt/format.h>

namespace korvel::app {
namespace {

void not_implemented(http::Request&, http::Response& res) { http::write_error(res, 501, "not implemented"); }

}  // namespace

// Each step of a route's registration logs its own line when it fails and
// ends the registration there; the route is served all the same, and the
// transaction rolls back when tx goes out of scope.
void autoRegisterRouteV3(db::PgPool& pool, std::string_view path, std::string_view method, std::string_view module,
                         std::string_view action) {
  std::optional<db::PgTx> tx;
  if (!RunStep("❌ TX begin error: ", [&] { tx.emplace(pool.begin()); })) return;
  if (!RunStep(fmt::format("❌ Route register error ({} {}): ", method, path), [&] {
        tx->exec(sql::app::route_register,
                 {db::Param::str(path), db::Param::str(method), db::Param::str(module), db::Param::str(action)});
      }))
    return;
  if (!RunStep(fmt::format("❌ Admin perm seed error ({} {}): ", method, path),
               [&] { tx->exec(sql::app::route_grant_admin, {db::Param::str(module), db::Param::str(action)}); }))
    return;
  if (!RunStep("❌ TX commit error: ", [&] { tx->commit(); })) return;
  logging::logf("✅ Route+Perm registered → {} {} [{}:{}]", method, path, module, action);
}

std::shared_ptr<http::Router> InitRoutes(const AppDeps& deps) {
  auto router = std::make_shared<http::Router>();
  mountSPA(*router, deps);
  for (const auto& row : route_table()) {
    http::Handler handler = row.handler ? bind_handler(deps, row.handler) : http::Handler(not_implemented);
    // Every route, public ones included, ends its error path in the guard.
    if (row.is_public) handler = http::FailureGuard(std::move(handler));
    else handler = auth::AuthMiddleware(deps.settings->jwt_secret,
                                        http::FailureGuard(authz::AuthzGuardByRoute(deps.pg, deps.piyasa_cache,
                                                                                    deps.route_cache, deps.user_standings,
                                                                                    std::move(handler))));
    autoRegisterRouteV3(*deps.pg, row.path, row.method, row.module, row.action);
    router->handle(std::string(row.path), {std::string(row.method), "OPTIONS"}, std::move(handler));
  }
  return router;
}

}  // namespace korvel::app
