// Runs what one GET /api/order/get/{id} or GET /api/customer-list costs
// without HTTP -- route look-up, permission chain, market scope, the ERP
// reads and the JSON answer, through the same route guard and handlers the
// service uses -- on N threads for D seconds, and prints requests per second.
//
//   korvel-bench-direct order|customers THREADS SECONDS [ORDER_ID]
// Environment: POSTGRES_CONN, MSSQL_CONN, JWT_SECRET and BENCH_TOKEN (a
// token the service issued).
#include "base/log.h"
#include "auth/token.h"
#include "authz/route_guard.h"
#include "authz/user_state.h"
#include "db/erp.h"
#include "db/pg.h"
#include "finance/customer_list_handlers.h"
#include "orders/order_handlers.h"
#include "run_for.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korvel;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s order|customers THREADS SECONDS [ORDER_ID]\n", argv[0]);
    return 2;
  }
  std::string what = argv[1];
  int threads = std::atoi(argv[2]);
  int seconds = std::atoi(argv[3]);
  std::string order_id = argc > 4 ? argv[4] : "";
  logging::set_sink_for_tests([](logging::Stream, std::string_view) {});  // the service's log cost is not the point

  AppDeps deps{db::PgPool::open(std::getenv("POSTGRES_CONN"), db::app_pool_options()),
               db::open_erp(std::getenv("MSSQL_CONN")), nullptr};

  // The caller of the HTTP run, from its own token (JWT_SECRET as the
  // service's), so both runs walk the same permission chain.
  const char* token = std::getenv("BENCH_TOKEN");
  if (!token) {
    std::fprintf(stderr, "BENCH_TOKEN is not set\n");
    return 2;
  }
  auto claims = auth::ValidateToken(token, std::getenv("JWT_SECRET"));

  http::Handler read = [&](http::Request& req, http::Response& res) {
    if (what == "order") {
      req.ctx.path_vars = {{"id", order_id}};
      orders::GetOrderByIDHandler(deps, req, res);
    } else {
      finance::GetCustomerListHandler(deps, req, res);
    }
  };
  http::Handler guarded = authz::AuthzGuardByRoute(deps.pg, deps.piyasa_cache, deps.route_cache, deps.user_standings, read);
  std::string tmpl = what == "order" ? "/api/order/get/{id}" : "/api/customer-list";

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
