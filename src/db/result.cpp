/*
 * Turns the text cells of a row into integers, floating-point numbers and booleans. The plain
 * numeric and boolean readers go through the optional ones, which fetch the cell with a bounds
 * check and hand its text to a parser. NULL therefore becomes nullopt first and a zero value
 * second, while malformed text throws DbError from either kind.
 */
#include "db/result.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace korvel::db {

const Cell& Row::cell(size_t i) const {
  if (i >= cells_.size()) throw DbError(fmt::format("column index {} out of range ({} columns)", i, cells_.size()));
  return cells_[i];
}

int64_t parse_int64(std::string_view text) {
  int64_t v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be consumed: "12.0000" stops at the point here and goes on to the double
  // path, which gives 12, while "12.5" and empty text end in the throw.
  if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return v;
  // Numeric columns may arrive as "12.0000"; a whole value is accepted.
  double d = 0;
  auto rd = std::from_chars(text.data(), text.data() + text.size(), d);
  // The range is checked first: converting a double outside it is undefined.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // The upper bound is exclusive because 2^63 does not fit: "9223372036854775808" overflows the
  // integer parse and is rejected here. NaN fails these comparisons too.
  if (rd.ec == std::errc() && rd.ptr == text.data() + text.size() && d >= -kLimit && d < kLimit &&
      d == std::trunc(d))
    return static_cast<int64_t>(d);
  throw DbError(fmt::format("converting \"{}\" to an integer failed", text));
}

double parse_f64(std::string_view text) {
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc() && res.ptr == text.data() + text.size()) return v;
  throw DbError(fmt::format("converting \"{}\" to a number failed", text));
}

bool parse_bool(std::string_view t) {
  // Spellings match exactly, so "T", "yes" and empty text throw.
  if (t == "t" || t == "true" || t == "1" || t == "TRUE" || t == "True") return true;
  if (t == "f" || t == "false" || t == "0" || t == "FALSE" || t == "False") return false;
  throw DbError(fmt::format("converting \"{}\" to a boolean failed", t));
}

std::string Row::text(size_t i) const {
  const auto& c = cell(i);
  return c ? *c : std::string();
}
int64_t Row::int64(size_t i) const { return opt_int64(i).value_or(0); }
double Row::f64(size_t i) const { return opt_f64(i).value_or(0.0); }
bool Row::boolean(size_t i) const { return opt_bool(i).value_or(false); }

std::optional<int64_t> Row::opt_int64(size_t i) const {
  const auto& c = cell(i);
  if (!c) return std::nullopt;
  return parse_int64(*c);
}
std::optional<double> Row::opt_f64(size_t i) const {
  const auto& c = cell(i);
  if (!c) return std::nullopt;
  return parse_f64(*c);
}
std::optional<bool> Row::opt_bool(size_t i) const {
  const auto& c = cell(i);
  if (!c) return std::nullopt;
  return parse_bool(*c);
}

}  // namespace korvel::db
