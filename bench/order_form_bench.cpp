// The order form of given orders, measured in-process: the two ERP reads and
// the rendering (folding, layout, PDF output) timed separately, with the
// page count, the time per page and the peak RSS.
//
//   korvel-bench-order-form ROUNDS ORDER_ID...
// Needs MSSQL_CONN; run it in a directory with fonts/ and public/ as the
// service's own working directory has them.
#include "base/log.h"
#include "db/erp.h"
#include "orders/order_form_layout.h"
#include "orders/order_form_queries.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace korvel;
using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int main(int argc, char** argv) {
  if (argc < 3 || !std::getenv("MSSQL_CONN")) {
    std::fprintf(stderr, "usage: MSSQL_CONN=... %s ROUNDS ORDER_ID...\n", argv[0]);
    return 2;
  }
  logging::set_sink_for_tests([](logging::Stream, std::string_view) {});
  int rounds = std::atoi(argv[1]);
  auto erp = db::open_erp(std::getenv("MSSQL_CONN"));

  std::printf("%-38s %6s %5s %6s %10s %11s %13s %14s\n", "order", "lines", "rows", "pages", "query ms", "render ms",
              "render ms/pg", "render ms/row");
  for (int a = 2; a < argc; ++a) {
    std::string id = argv[a];
    double query_ms = 0, render_ms = 0;
    size_t lines_n = 0, rows_n = 0;
    int pages = 0;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      auto header = orders::getOrderHeaderFromDB(*erp, id);
      auto lines = orders::getOrderLinesFromDB(*erp, id);
      query_ms += ms_since(t0);

      auto t1 = Clock::now();
      auto vat = orders::firstPositiveVatRate(lines);
      auto rows = orders::normalizeOrderLinesForPdf(lines);
      auto doc = orders::newOrderPdf();
      orders::renderOrderGrid(doc, header, rows, vat.hasVat, vat.vatRate);
      pages = doc.page_no();
      std::string pdf = doc.output();
      render_ms += ms_since(t1);
      lines_n = lines.size();
      rows_n = rows.size();
    }
    query_ms /= rounds;
    render_ms /= rounds;
    std::printf("%-38s %6zu %5zu %6d %10.2f %11.2f %13.2f %14.2f\n", id.c_str(), lines_n, rows_n, pages, query_ms,
                render_ms, render_ms / pages, rows_n ? render_ms / static_cast<double>(rows_n) : 0.0);
  }
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("peak RSS: %.1f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  return 0;
}
