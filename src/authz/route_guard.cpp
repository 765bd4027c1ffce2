#include "authz/route_guard.h"

#include "base/log.h"
#include "auth/claims.h"
#include "authz/permission_repository.h"
#include "authz/piyasa_scope.h"
#include "db/pg.h"
#include "http/reply.h"

namespace korvel::authz {

http::Handler AuthzGuardByRoute(std::shared_ptr<db::PgPool> pool, http::Handler next) {
  return [pool = std::move(pool), next = std::move(next)](http::Request& req, http::Response& res) {
    // Preflights carry no token; the CORS layer answers them.
    if (req.method == "OPTIONS") return next(req, res);

    auto claims = auth::GetClaimsFromContext(req.ctx);
    if (!claims) return http::write_error(res, 401, "unauthorized");

    // The permission belongs to the registered template, so /api/users/7 and
    // /api/users/8 share the row of /api/users/{id}. The router sets the
    // template only when it matched a route.
    const std::string& tmpl = req.ctx.route_template;
    if (tmpl.empty()) {
      logging::logf("❌ AUTHZ: route not resolved: {} {}", req.method, req.path);
      return http::write_error(res, 403, "route not resolved");
    }

    std::string module, action;
    try {
      auto rs = pool->query("SELECT module_code, action FROM mk_sys_routes WHERE path = $1 AND method = $2",
                            {db::Param::str(tmpl), db::Param::str(req.method)});
      if (rs.empty()) throw db::DbError("no row");
      module = rs.rows[0].text(0);
      action = rs.rows[0].text(1);
    } catch (const std::exception&) {
      logging::logf("❌ AUTHZ: route not registered: {} {}", req.method, tmpl);
      return http::write_error(res, 403, "route permission not found");
    }

    bool allowed = false;
    try {
      allowed = PermissionRepository(*pool).ResolvePermissionChain(
          claims->ID, claims->RoleID, claims->DepartmentCodes.value_or(std::vector<std::string>{}), module, action);
    } catch (const std::exception& e) {
      logging::logf("❌ AUTHZ: resolve error user={} {}:{} err={}", claims->ID, module, action, e.what());
      return http::write_error(res, 403, "forbidden");
    }
    if (!allowed) {
      logging::logf("⛔ AUTHZ: denied user={} {}:{}", claims->ID, module, action);
      return http::write_error(res, 403, "forbidden");
    }

    AttachPiyasaScope(req, *pool);
    next(req, res);
  };
}

}  // namespace korvel::authz
