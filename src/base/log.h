#pragma once
// The service's one logger: every line goes to standard error prefixed with
// the local date and time ("YYYY/MM/DD HH:MM:SS "); a few progress lines go
// to standard output without a prefix. Nothing logged here may hold a
// password, a token or a secret: callers pass only what may be shown.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace korvel::logging {

// Writes one dated line to standard error.
void line(std::string_view message);
// Writes one plain line to standard output.
void out(std::string_view message);
// Waits (at most a few seconds) until every line logged so far is written.
// Runs by itself at normal process exit.
void flush();

template <typename... Args>
void logf(fmt::format_string<Args...> f, Args&&... args) {
  line(fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void outf(fmt::format_string<Args...> f, Args&&... args) {
  out(fmt::format(f, std::forward<Args>(args)...));
}

// Tests capture what the service logs; the sink receives the line without
// the date prefix and without the line break.
enum class Stream { Err, Out };
using Sink = std::function<void(Stream, std::string_view)>;
void set_sink_for_tests(Sink sink);

// "[scope] error" as one line, the shared way handlers report a failure.
void LogError(std::string_view scope, std::string_view error);

}  // namespace korvel::logging
