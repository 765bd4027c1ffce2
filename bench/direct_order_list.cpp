// Runs the statement behind GET /api/orders/list (with or without a search)
// or GET /api/orders/export directly on the ERP pool -- the same text and
// parameters the route sends for an administrator, nothing else -- on N
// threads for D seconds, and prints requests per second and the mean time
// of one statement. The ceiling the routes are compared with (see
// bench/orderlist-bench.sh).
//
//   korvel-bench-orderlist list|search|export THREADS SECONDS [SEARCH]
// Environment: MSSQL_CONN.
#include "base/log.h"
#include "db/erp.h"
#include "run_for.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace korvel;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s list|search|export THREADS SECONDS [SEARCH]\n", argv[0]);
    return 2;
  }
  std::string what = argv[1];
  int threads = std::atoi(argv[2]);
  int seconds = std::atoi(argv[3]);
  std::string search = argc > 4 ? argv[4] : "";
  const char* conn = std::getenv("MSSQL_CONN");
  if (!conn) {
    std::fprintf(stderr, "MSSQL_CONN is not set\n");
    return 2;
  }
  auto erp = db::open_erp(conn);

  // An administrator's market condition is "1=1" for both statements.
  db::ErpStatement stmt;
  db::Params params;
  if (what == "export") {
    stmt = db::erp_statement("order_list_excel")
               .splice("PIYASA_FILTER", "1=1")
               .without_clause("search")
               .without_clause("account")
               .without_clause("date");
  } else {
    stmt = db::erp_statement("order_list").splice("PIYASA_FILTER", "1=1").without_clause("close_ready");
    if (what == "search") params.push_back(db::Param::str(fmt::format("%{}%", search)));
    else stmt = stmt.without_clause("search");
  }

  // Time per statement counts every statement that ended, also after the run.
  std::atomic<long> finished{0}, rows{0};
  std::atomic<long long> busy_us{0};
  auto counts = bench::run_for(threads, seconds, [&](int) {
    auto start = std::chrono::steady_clock::now();
    auto rs = erp->query(stmt, params);
    rows = static_cast<long>(rs.rows.size());
    finished++;
    busy_us += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    return true;
  });
  std::printf("%s: %d threads, %d s: %.3f requests/s, %.1f ms per statement, %ld rows (%ld failed)\n",
              what.c_str(), threads, seconds, static_cast<double>(counts.done) / seconds,
              finished ? busy_us / 1000.0 / finished : 0.0, rows.load(), counts.failed);
  return 0;
}
