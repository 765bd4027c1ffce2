/*
 * Turns a nanosecond count into short text by picking the unit from its size; the fraction is cut
 * from integers, so no floating-point rounding occurs.
 */
#include "base/duration_text.h"

#include <fmt/format.h>

namespace korvel::text {
namespace {

// value / 10^digits with trailing zeros of the fraction removed.
std::string fixed_trimmed(uint64_t value, int digits) {
  uint64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  std::string out = std::to_string(value / scale);
  uint64_t frac = value % scale;
  if (frac) {
    // Padding keeps the leading zeros: 2001000000 with 9 digits leaves 1000000, padded to
    // "001000000" and trimmed to "001", giving "2.001".
    std::string f = fmt::format("{:0{}}", frac, digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

}  // namespace

std::string duration_text(std::chrono::nanoseconds d) {
  int64_t ns = d.count();
  std::string sign;
  uint64_t u = ns < 0 ? static_cast<uint64_t>(-ns) : static_cast<uint64_t>(ns);
  if (ns < 0) sign = "-";
  if (u == 0) return "0s";
  if (u < 1000) return sign + std::to_string(u) + "ns";
  if (u < 1000000) return sign + fixed_trimmed(u, 3) + "µs";
  if (u < 1000000000) return sign + fixed_trimmed(u, 6) + "ms";
  uint64_t secs_ns = u % 60000000000ULL;
  uint64_t minutes = u / 60000000000ULL;
  std::string out = sign;
  // Once hours appear, minutes and seconds are written even when zero: 3600 seconds give "1h0m0s".
  if (minutes >= 60) out += std::to_string(minutes / 60) + "h" + std::to_string(minutes % 60) + "m";
  else if (minutes > 0) out += std::to_string(minutes) + "m";
  return out + fixed_trimmed(secs_ns, 9) + "s";
}

}  // namespace korvel::text
