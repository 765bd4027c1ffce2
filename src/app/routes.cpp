#include "app/routes.h"

#include "app/frontend.h"
#include "base/log.h"
#include "app/route_table.h"
#include "auth/bearer.h"
#include "authz/route_guard.h"
#include "db/pg.h"
#include "http/failure_guard.h"
#include "http/reply.h"

namespace korvel::app {
namespace {

void not_implemented(http::Request&, http::Response& res) { http::write_error(res, 501, "not implemented"); }

}  // namespace

void autoRegisterRouteV3(db::PgPool& pool, std::string_view path, std::string_view method, std::string_view module,
                         std::string_view action) {
  std::optional<db::PgTx> tx;
  try {
    tx.emplace(pool.begin());
  } catch (const std::exception& e) {
    logging::logf("❌ TX begin error: {}", e.what());
    return;
  }
  try {
    tx->exec(
        "INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (path, method) DO UPDATE SET module_code = EXCLUDED.module_code, action = EXCLUDED.action",
        {db::Param::str(path), db::Param::str(method), db::Param::str(module), db::Param::str(action)});
  } catch (const std::exception& e) {
    logging::logf("❌ Route register error ({} {}): {}", method, path, e.what());
    return;  // the transaction rolls back when tx goes out of scope
  }
  try {
    tx->exec(
        "INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) "
        "SELECT id, $1, $2, true FROM dfrole WHERE id = 3 ON CONFLICT DO NOTHING",
        {db::Param::str(module), db::Param::str(action)});
  } catch (const std::exception& e) {
    logging::logf("❌ Admin perm seed error ({} {}): {}", method, path, e.what());
    return;
  }
  try {
    tx->commit();
  } catch (const std::exception& e) {
    logging::logf("❌ TX commit error: {}", e.what());
    return;
  }
  logging::logf("✅ Route+Perm registered → {} {} [{}:{}]", method, path, module, action);
}

std::shared_ptr<http::Router> InitRoutes(const AppDeps& deps) {
  auto router = std::make_shared<http::Router>();
  mountSPA(*router);
  for (const auto& row : route_table()) {
    http::Handler handler = row.handler ? bind_handler(deps, row.handler) : http::Handler(not_implemented);
    // Every route, public ones included, ends its error path in the guard.
    if (row.is_public) handler = http::FailureGuard(std::move(handler));
    else handler = auth::AuthMiddleware(deps.settings->jwt_secret,
                                        http::FailureGuard(authz::AuthzGuardByRoute(deps.pg, deps.piyasa_cache,
                                                                                    std::move(handler))));
    autoRegisterRouteV3(*deps.pg, row.path, row.method, row.module, row.action);
    router->handle(std::string(row.path), {std::string(row.method), "OPTIONS"}, std::move(handler));
  }
  return router;
}

}  // namespace korvel::app
