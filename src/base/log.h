#pragma once
// The service's one logger: every line goes to standard error prefixed with
// the local date and time ("YYYY/MM/DD HH:MM:SS "); a few progress lines go
// to standard output without a prefix. Nothing logged here may hold a
// password, a token or a secret: callers pass only what may be shown.
#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvel::logging {

// LOG_LEVEL: debug (every line) or info (without the debug details: the
// lines marked 🧪, 🔎 or [DEBUG], and what is logged through debug()).
enum class Level { debug, info };
void set_level(Level level);
Level level();
bool debug_enabled();
std::optional<Level> parse_level(std::string_view name);

// Writes one dated line to standard error. Control bytes (CR, LF, ...) are
// written as escapes (\n, \r, \x1b), so a value from a request can never
// start a line of its own, and a line longer than kMaxLineBytes is cut.
void line(std::string_view message);
// Writes text that the service itself laid out over several lines (a call
// stack) as it is, the first line dated. Never for request values.
void lines(std::string_view text);
// Writes one plain line to standard output, escaped as line() does.
void out(std::string_view message);
// A dated line written only at the debug level (per-request chatter).
void debug(std::string_view message);
// The text with its control bytes escaped as line() writes them.
std::string escaped(std::string_view s);
// Waits (at most a few seconds) until every line logged so far is written.
// Runs by itself at normal process exit.
void flush();

// Values from requests can be of any length; a line keeps at most this
// many bytes of each text value, then a marker saying how much was cut.
inline constexpr size_t kMaxValueBytes = 300;
// And a whole line at most this many bytes, whatever built it.
inline constexpr size_t kMaxLineBytes = 8192;
// s cut to at most max bytes (at a character boundary) plus
// "…[+N bytes]" when it is longer; unchanged otherwise.
std::string cut(std::string_view s, size_t max);

namespace detail {
// Text arguments of the formatting helpers pass through cut(); everything
// else is formatted as it is.
template <typename T>
decltype(auto) loggable(const T& v) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    std::string_view s = v;
    return s.size() > kMaxValueBytes ? cut(s, kMaxValueBytes) : std::string(s);
  } else {
    return (v);
  }
}
template <typename... Args>
std::string format(fmt::format_string<Args...> f, const Args&... args) {
  return fmt::vformat(static_cast<fmt::string_view>(f), fmt::make_format_args(loggable(args)...));
}
}  // namespace detail

template <typename... Args>
void logf(fmt::format_string<Args...> f, Args&&... args) {
  line(detail::format<Args...>(f, args...));
}
template <typename... Args>
void debugf(fmt::format_string<Args...> f, Args&&... args) {
  if (debug_enabled()) line(detail::format<Args...>(f, args...));
}
template <typename... Args>
void outf(fmt::format_string<Args...> f, Args&&... args) {
  out(detail::format<Args...>(f, args...));
}

// Tests capture what the service logs; the sink receives the line without
// the date prefix and without the line break.
enum class Stream { Err, Out };
using Sink = std::function<void(Stream, std::string_view)>;
void set_sink_for_tests(Sink sink);

// "[scope] error" as one line, the shared way handlers report a failure.
void LogError(std::string_view scope, std::string_view error);

}  // namespace korvel::logging
