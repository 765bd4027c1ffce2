#pragma once
// The standard process_* series of Prometheus clients, read from /proc at
// each scrape.
#include <optional>
#include <string_view>

namespace korvel::app {

struct ProcessStats {
  double resident_memory_bytes = 0;
  double open_fds = 0;
  double cpu_seconds = 0;          // user and system time
  double start_time_seconds = 0;   // since the Unix epoch
};

// The figures of the process whose /proc directory is given; nullopt when
// its stat file cannot be read.
std::optional<ProcessStats> ReadProcessStats(std::string_view proc_dir = "/proc/self");

// process_resident_memory_bytes, process_open_fds, process_cpu_seconds_total
// and process_start_time_seconds of this process.
void RegisterProcessMetrics();

}  // namespace korvel::app
