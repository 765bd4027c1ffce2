/*
 * Turns request text into 64-bit integers, accepting a value only when std::from_chars consumes
 * all of it.
 */
#include "http/params.h"

#include <charconv>
#include <string>

namespace korvel::http {

std::optional<int64_t> parse_int64(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);  // from_chars takes '-' but not '+'
  // Once a plus is dropped, "+-5" would leave "-5", which from_chars accepts, so a second sign is
  // refused here.
  if (digits.empty() || digits.starts_with('+') || (text.starts_with('+') && digits.starts_with('-'))) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<int64_t> path_int64(const Request& req, std::string_view name) { return parse_int64(req.var(name)); }

}  // namespace korvel::http
