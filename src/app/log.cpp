/*
 * Writes dated log lines to stderr and plain output to stdout, or hands both to a sink when one is
 * set. One mutex guards the sink and the writes, so lines from different threads do not mix.
 */
#include "app/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace korvel::logging {
namespace {
std::mutex g_mutex;
Sink g_sink;

std::string date_prefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}
}  // namespace

void line(std::string_view message) {
  std::lock_guard lock(g_mutex);
  if (g_sink) {
    // Runs with the mutex held, so a sink must not log itself: std::mutex is not recursive.
    g_sink(Stream::Err, message);
    return;
  }
  std::string text = date_prefix();
  text.append(message);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void out(std::string_view message) {
  std::lock_guard lock(g_mutex);
  if (g_sink) {
    g_sink(Stream::Out, message);
    return;
  }
  std::string text(message);
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void set_sink_for_tests(Sink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

void LogError(std::string_view scope, std::string_view error) { logf("[{}] {}", scope, error); }

}  // namespace korvel::logging
