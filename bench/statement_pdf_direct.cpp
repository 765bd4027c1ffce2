// What one GET /api/export-pdf costs without HTTP: the two ERP reads and the
// drawing, timed apart, for the benchmark accounts of
// bench/statement-pdf-data.sql. Prints one line per account: rows, pages,
// median query and rendering times, rendering time per page, size, and the
// process's peak RSS.
//
//   korvel-bench-statement-pdf RUNS ACCOUNT...
// Environment: MSSQL_CONN. Run from a directory with fonts/ and public/.
#include "base/log.h"
#include "db/erp.h"
#include "finance/statement_pdf.h"
#include "finance/statement_pdf_queries.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvel;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int count_pages(const std::string& pdf) {
  int n = 0;
  for (size_t pos = pdf.find("/Type /Page"); pos != std::string::npos; pos = pdf.find("/Type /Page", pos + 1))
    if (pdf.compare(pos, 12, "/Type /Pages") != 0) ++n;
  return n;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this thread: the machine may be shared, and drawing is pure
// computation, so its cost per page is read from CPU time as well.
double cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS ACCOUNT...\n", argv[0]);
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  logging::set_sink_for_tests([](logging::Stream, std::string_view) {});
  auto erp = db::open_erp(std::getenv("MSSQL_CONN"));
  finance::AccountScope all{true, {}, {}};
  const std::vector<std::string> kinds{"SATIS"};
  std::printf("%-10s %6s %6s %10s %11s %9s %11s %13s %10s %9s\n", "account", "rows", "pages", "query_ms",
              "render_ms", "ms/page", "render_cpu", "cpu_ms/page", "bytes", "peak_MB");
  for (int a = 2; a < argc; ++a) {
    std::string account = argv[a];
    std::vector<double> q, r, rc;
    int rows = 0, pages = 0;
    size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      auto st = finance::GetStatementsPDF(*erp, account, "2025-01-01", "2025-12-31", kinds, all);
      auto details = finance::GetDetailsMapPDF(*erp, st.belgeNos, account, "2025-01-01", "2025-12-31", all);
      auto t1 = Clock::now();
      double c1 = cpu_ms();
      std::string pdf = finance::RenderStatementPdf({account, "2025-01-01", "2025-12-31", &st.rows, &details});
      rc.push_back(cpu_ms() - c1);
      auto t2 = Clock::now();
      q.push_back(ms(t1 - t0));
      r.push_back(ms(t2 - t1));
      rows = static_cast<int>(st.rows.size());
      pages = count_pages(pdf);
      bytes = pdf.size();
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    double render = median(r), cpu = median(rc);
    std::printf("%-10s %6d %6d %10.1f %11.1f %9.2f %11.1f %13.2f %10zu %9.1f\n", account.c_str(), rows, pages,
                median(q), render, pages ? render / pages : 0.0, cpu, pages ? cpu / pages : 0.0, bytes,
                ru.ru_maxrss / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
