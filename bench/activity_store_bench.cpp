// Rows per second the activity writer can store: bursts of BURST rows
// through COPY (how new entries are written) and through the JSON
// statement (how refused bursts and the spool are written), one after the
// other on one connection, for SECONDS each.
//
//   korvel-bench-activity-store CONNINFO [SECONDS] [BURST]
#include "auditlog/activity_rows.h"
#include "auditlog/activity_store.h"
#include "db/pg.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

using namespace korvel;

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: {} CONNINFO [SECONDS] [BURST]\n", argv[0]);
    return 2;
  }
  auto pool = db::PgPool::open(argv[1], {1, 1});
  int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  size_t burst = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000;

  auditlog::ActivityLog e;
  e.DfUsrID = 1000001;
  e.Username = "ayse.demir";
  e.RoleCode = "sales";
  e.ActionType = "route_access";
  e.ActionCategory = "nav";
  e.ActionTarget = "/api/today-currency";
  e.Description = "GET /api/today-currency";
  e.IpAddress = "127.0.0.1";
  e.UserAgent = "activity-store-bench";
  e.RequestStartedAt = e.RequestFinishedAt = std::chrono::system_clock::now();
  e.DurationMs = 1;
  e.HttpStatus = 200;
  e.IsSuccess = true;

  for (auto via : {auditlog::StoreVia::copy, auditlog::StoreVia::statement}) {
    size_t rows = 0;
    auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::vector<auditlog::ActivityRow> batch;
      batch.reserve(burst);
      auto now = std::chrono::system_clock::now();
      for (size_t i = 0; i < burst; ++i) batch.push_back(auditlog::ToRow(e, now));
      auto out = auditlog::StoreRows(*pool, batch, via, nullptr);
      if (out.unavailable || out.refused) {
        fmt::print(stderr, "store failed: {}\n", out.error);
        return 1;
      }
      rows += batch.size();
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fmt::print("{:<9} bursts of {}: {:.0f} rows/s\n", via == auditlog::StoreVia::copy ? "COPY" : "statement", burst,
               rows / secs);
  }
  pool->query("DELETE FROM mk_user_activity_log WHERE user_agent = 'activity-store-bench'");
  return 0;
}
