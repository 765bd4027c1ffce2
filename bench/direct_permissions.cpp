// Runs what one GET /api/permissions/routes or /api/permissions/effective
// costs without HTTP -- route look-up, permission chain, market scope, the
// set-based resolution and the JSON answer, through the same route guard
// and handlers the service uses -- on N threads for D seconds, and prints
// requests per second.
//
//   korvel-bench-permissions routes|effective THREADS SECONDS
// Environment: POSTGRES_CONN, JWT_SECRET and BENCH_TOKEN (a token the
// service issued).
#include "auth/token.h"
#include "authz/effective_permission_handlers.h"
#include "authz/route_guard.h"
#include "authz/user_state.h"
#include "base/log.h"
#include "db/pg.h"
#include "run_for.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korvel;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s routes|effective THREADS SECONDS\n", argv[0]);
    return 2;
  }
  std::string what = argv[1];
  int threads = std::atoi(argv[2]);
  int seconds = std::atoi(argv[3]);
  logging::set_sink_for_tests([](logging::Stream, std::string_view) {});  // the service's log cost is not the point

  AppDeps deps{db::PgPool::open(std::getenv("POSTGRES_CONN"), db::app_pool_options()), nullptr, nullptr};
  const char* token = std::getenv("BENCH_TOKEN");
  if (!token) {
    std::fprintf(stderr, "BENCH_TOKEN is not set\n");
    return 2;
  }
  auto claims = auth::ValidateToken(token, std::getenv("JWT_SECRET"));

  RouteHandler handler = what == "routes" ? authz::GetUserRoutePermissionsHandler : authz::GetMyEffectivePermissions;
  http::Handler guarded = authz::AuthzGuardByRoute(deps.pg, deps.piyasa_cache, deps.route_cache, deps.user_standings, bind_handler(deps, handler));
  std::string tmpl = what == "routes" ? "/api/permissions/routes" : "/api/permissions/effective";

  auto counts = bench::run_for(threads, seconds, [&](int) {
    auto req = http::make_request("GET", tmpl);
    req.ctx.claims = claims;
    req.ctx.route_template = tmpl;
    http::Response res;
    guarded(req, res);
    return res.effective_status() == 200;
  });
  std::printf("%s: %d threads, %d s: %.1f requests/s (%ld failed)\n", what.c_str(), threads, seconds,
              static_cast<double>(counts.done) / seconds, counts.failed);
  return 0;
}
