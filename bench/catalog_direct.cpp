// The database work of GET /api/order-inventory and GET /api/products
// without HTTP, on N threads for D seconds, printing requests per second:
//
//   korvel-bench-catalog statement inventory|products THREADS SECONDS [CODE COLOR]
//       the route's ERP statement alone, as the handler sends it (the
//       inventory with its time limit);
//   korvel-bench-catalog handler inventory|products THREADS SECONDS [CODE COLOR]
//       all the database work the route does per request, as the service
//       does it: the route guard (route look-up, permission chain, market
//       scope), the handler with its JSON answer, and the activity row
//       (through the same batching writer);
//   korvel-bench-catalog latency inventory|products RUNS [CODE COLOR]
//       the statement run RUNS times on one thread after a warm-up; prints
//       the median, mean and slowest time in milliseconds.
//
// Environment: POSTGRES_CONN, MSSQL_CONN, and for "handler" JWT_SECRET and
// BENCH_TOKEN (a token the service issued).
#include "auditlog/activity_log.h"
#include "auditlog/request_logger.h"
#include "auth/token.h"
#include "authz/route_guard.h"
#include "authz/user_state.h"
#include "base/log.h"
#include "catalog/order_inventory.h"
#include "catalog/product_handlers.h"
#include "db/erp.h"
#include "db/pg.h"
#include "run_for.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace korvel;
using Clock = std::chrono::steady_clock;

namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) {
    std::fprintf(stderr, "%s is not set\n", name);
    std::exit(2);
  }
  return v;
}

// Runs one on `threads` threads for `seconds` and prints the rate.
void run_for(int threads, int seconds, const std::function<bool()>& one, const std::string& label) {
  auto counts = bench::run_for(threads, seconds, [&](int) { return one(); });
  std::printf("%s: %d threads, %d s: %.1f requests/s (%ld failed)\n", label.c_str(), threads, seconds,
              static_cast<double>(counts.done) / seconds, counts.failed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s statement|handler|latency inventory|products THREADS|RUNS [SECONDS] [CODE COLOR]\n",
                 argv[0]);
    return 2;
  }
  std::string mode = argv[1], what = argv[2];
  int n = std::atoi(argv[3]);
  int arg = mode == "latency" ? 4 : 5;
  int seconds = mode == "latency" ? 0 : std::atoi(argv[4]);
  std::string code = argc > arg ? argv[arg] : "VR25Y-GML-003";
  std::string color = argc > arg + 1 ? argv[arg + 1] : "LCV";
  logging::set_sink_for_tests([](logging::Stream, std::string_view) {});  // the service's log cost is not the point

  AppDeps deps{db::PgPool::open(env("POSTGRES_CONN"), db::app_pool_options()), db::open_erp(env("MSSQL_CONN")),
               nullptr};
  bool inventory = what == "inventory";
  const auto& stmt = db::erp_statement(inventory ? "order_inventory" : "product_list");
  db::Params params;
  if (inventory) params = {db::Param::str(code), db::Param::str(color), db::Param::str(" ")};
  auto timeout = inventory ? catalog::kInventoryTimeout : std::chrono::seconds{0};
  auto statement = [&] {
    deps.erp->query(stmt, params, timeout);
    return true;
  };

  if (mode == "latency") {
    // Warm the connection, its prepared statement and the pages the
    // statement reads, so the figure is the statement's own time.
    for (int i = 0; i < 20; ++i) statement();
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
      auto t0 = Clock::now();
      statement();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    double total = 0;
    for (double m : ms) total += m;
    std::printf("%s statement: %d runs, median %.3f ms, mean %.3f ms, slowest %.3f ms\n", what.c_str(), n,
                ms[ms.size() / 2], total / n, ms.back());
    return 0;
  }
  if (mode == "statement") {
    run_for(n, seconds, statement, what + " statement");
    return 0;
  }

  auto claims = auth::ValidateToken(env("BENCH_TOKEN"), env("JWT_SECRET"));
  std::string tmpl = inventory ? "/api/order-inventory" : "/api/products";
  std::string target = inventory ? tmpl + "?code=" + code + "&color=" + color : tmpl;
  http::Handler handler = [&](http::Request& req, http::Response& res) {
    if (inventory)
      catalog::GetOrderInventoryHandler(deps, req, res);
    else
      catalog::GetProductListHandler(deps, req, res);
  };
  deps.activity = std::make_shared<auditlog::ActivityWriter>(deps.pg, 1000);
  http::Handler guarded =
      auditlog::RequestLogger(deps.activity, authz::AuthzGuardByRoute(deps.pg, deps.piyasa_cache, deps.route_cache, deps.user_standings, handler));
  run_for(
      n, seconds,
      [&] {
        auto req = http::make_request("GET", target);
        auth::WithClaims(req.ctx, claims);
        req.ctx.route_template = tmpl;
        http::Response res;
        guarded(req, res);
        return res.effective_status() == 200;
      },
      what + " handler");
  // Written out before the process ends, as the service does when it stops.
  deps.activity->Shutdown(std::chrono::seconds(30));
  return 0;
}
