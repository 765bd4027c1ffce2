// The process_* figures, read from /proc.
#include "app/process_metrics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace korvel::app {
namespace {
namespace fs = std::filesystem;

TEST(ProcessMetrics, ReadsThisProcess) {
  auto s = ReadProcessStats();
  ASSERT_TRUE(s);
  // 1 << 20 is 1 MiB, a floor that catches a figure left in pages or kB.
  EXPECT_GT(s->resident_memory_bytes, 1 << 20);
  EXPECT_GE(s->open_fds, 3) << "at least the standard streams";
  EXPECT_GE(s->cpu_seconds, 0);
  double now = static_cast<double>(std::time(nullptr));
  // time() cuts off fractions, so a start within the current second may look slightly later than
  // now.
  EXPECT_LE(s->start_time_seconds, now + 1);
  EXPECT_GT(s->start_time_seconds, now - 3600) << "this test process started within the hour";
}

// A command name may hold blanks and parentheses; the fields are counted
// after the last one.
TEST(ProcessMetrics, ReadsFieldsAfterAnOddCommandName) {
  fs::path dir = fs::temp_directory_path() / ("korvel-proc-" + std::to_string(::getpid()));
  fs::create_directories(dir / "fd");
  // Each temporary stream creates an empty file. Descriptor 7 shows that entries are counted: the
  // result is 4, not 8.
  for (const char* fd : {"0", "1", "2", "7"}) std::ofstream(dir / "fd" / fd);
  // Fields 14/15 (utime, stime) = 250 + 150 ticks, 24 (rss) = 1000 pages.
  std::ofstream(dir / "stat") << "4242 (kor) vel (x)) S 1 2 3 4 5 6 7 8 9 10 250 150 0 0 20 0 1 0 100 12345 1000 "
                                 "18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0\n";
  // The stats are read before the directory is removed, and it is removed before the first
  // assertion can leave the test.
  auto s = ReadProcessStats(dir.string());
  fs::remove_all(dir);
  ASSERT_TRUE(s);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  // At 100 ticks a second, 400 ticks are 4 seconds.
  EXPECT_DOUBLE_EQ(s->cpu_seconds, 400 / ticks);
  EXPECT_DOUBLE_EQ(s->resident_memory_bytes, 1000.0 * static_cast<double>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(s->open_fds, 4);

  // A missing directory gives an empty result rather than zeros.
  EXPECT_FALSE(ReadProcessStats("/nonexistent-korvel-proc"));
}

}  // namespace
}  // namespace korvel::app
