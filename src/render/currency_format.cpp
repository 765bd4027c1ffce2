/*
 * Lets fmt round the amount first, then regroups the finished characters, so a carry such as
 * 999.999 to 1000.00 is settled before separators go in.
 */
#include "render/currency_format.h"

#include <fmt/format.h>

namespace korvel::render {

std::string formatCurrencyTR(double n) {
  std::string fixed = fmt::format("{:.2f}", n);
  size_t dot = fixed.find('.');
  std::string_view digits(fixed.data(), dot == std::string::npos ? fixed.size() : dot);
  std::string_view decimals = dot == std::string::npos ? std::string_view("00") : std::string_view(fixed).substr(dot + 1);
  std::string out;
  if (!digits.empty() && digits.front() == '-') {
    out.push_back('-');
    digits.remove_prefix(1);
  }
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counted from the right: 12345 gets its point at i = 2, where three digits remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  out.push_back(',');
  out.append(decimals);
  return out;
}

}  // namespace korvel::render
