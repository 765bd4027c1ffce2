/*
 * Reads the process figures that Linux keeps under /proc and publishes four of them as metrics.
 * Each provider set up by RegisterProcessMetrics calls ReadProcessStats anew and picks one field.
 * If the stat file cannot be read or is too short, the provider returns no sample, so a failed
 * read does not show up as zero.
 */
#include "app/process_metrics.h"

#include "base/metrics.h"

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <limits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The time the machine booted, in seconds since the epoch ("btime" of /proc/stat).
std::optional<double> boot_time() {
  std::ifstream in("/proc/stat");
  std::string key;
  double value = 0;
  while (in >> key) {
    if (key == "btime" && in >> value) return value;
    // Drops the rest of the line, so the next key read is again the first word of a line.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return std::nullopt;
}

}  // namespace

std::optional<ProcessStats> ReadProcessStats(std::string_view proc_dir) {
  std::filesystem::path dir(proc_dir);
  auto stat = read_file(dir / "stat");
  if (!stat) return std::nullopt;
  // The command name in parentheses may hold blanks and parentheses; the
  // fields counted by proc(5) start after the last ')', at field 3.
  auto close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // For "42 (a b) c) S 1" the text after the last parenthesis is " S 1", which makes f[0] the
  // state, field 3.
  std::istringstream fields(stat->substr(close + 1));
  std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
  if (f.size() < 22) return std::nullopt;  // rss is field 24, f[21]
  // Takes the field number as proc(5) counts it: field(14) reads f[11].
  auto field = [&](int n) { return std::stod(f[static_cast<size_t>(n - 3)]); };
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));

  ProcessStats s;
  // Both values are in clock ticks: at 100 ticks per second, 250 + 50 gives 3 seconds.
  s.cpu_seconds = (field(14) + field(15)) / ticks;  // utime + stime
  s.resident_memory_bytes = field(24) * page;
  // Field 22 counts ticks since boot, so the boot time is added to get a time since the epoch.
  if (auto boot = boot_time()) s.start_time_seconds = *boot + field(22) / ticks;  // starttime
  std::error_code ec;
  // With the error_code forms, an unreadable fd directory ends the count instead of throwing, and
  // the other figures are still returned.
  for (auto it = std::filesystem::directory_iterator(dir / "fd", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++s.open_fds;
  return s;
}

void RegisterProcessMetrics() {
  auto one = [](double ProcessStats::*field) {
    return [field] {
      auto stats = ReadProcessStats();
      return stats ? std::vector<metrics::Sample>{{{}, (*stats).*field}} : std::vector<metrics::Sample>{};
    };
  };
  metrics::gauge_provider("process_resident_memory_bytes", "Resident memory size in bytes.",
                          one(&ProcessStats::resident_memory_bytes));
  metrics::gauge_provider("process_open_fds", "Number of open file descriptors.", one(&ProcessStats::open_fds));
  metrics::counter_provider("process_cpu_seconds_total", "Total user and system CPU time spent in seconds.",
                            one(&ProcessStats::cpu_seconds));
  metrics::gauge_provider("process_start_time_seconds", "Start time of the process since unix epoch in seconds.",
                          one(&ProcessStats::start_time_seconds));
}

}  // namespace korvel::app
