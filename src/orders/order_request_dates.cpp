#include "orders/order_request_dates.h"

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/utf8.h"
#include "db/nullable.h"

#include <fmt/format.h>

#include <optional>

namespace korvel::orders {
namespace {

// What a field's column rule binds: a date (YYYY-MM-DD), a time of day
// (HH:MM:SS, the text kept when already one), or a timestamp with its
// fraction and zone.
enum class Kind { date, time_of_day, zoned_timestamp };

struct Field {
  std::string_view key;
  Kind kind;
};

constexpr Field kHeaderFields[] = {
    {"OrderDate", Kind::date},
    {"AverageDueDate", Kind::date},
    {"OrderTime", Kind::time_of_day},
    {"CreditableConfirmedDate", Kind::zoned_timestamp},
};
// The line's timestamps (DeliveryDate and the like) are read in the one
// form the order read answers them in, by their own strict reader.
constexpr Field kLineFields[] = {
    {"PlannedDateOfLading", Kind::date},
};

bool is_clock_only(std::string_view s) { return s.size() > 2 && s[2] == ':'; }

// "HH:MM", which the time column has always taken as sent.
bool is_hours_minutes(std::string_view s) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return s.size() == 5 && digit(s[0]) && digit(s[1]) && s[2] == ':' && digit(s[3]) && digit(s[4]) &&
         (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6';
}

// The text in the form of kind, or nullopt when it is readable in no form.
std::optional<std::string> readable(std::string_view text, Kind kind) {
  if (kind == Kind::time_of_day && is_hours_minutes(text)) return std::string(text);
  auto t = db::parse_db_timestamp(text);
  if (!t) return std::nullopt;
  std::string stamp = db::format_timestamp(*t);  // YYYY-MM-DD HH:MM:SS
  switch (kind) {
    case Kind::date:
      if (is_clock_only(text)) return std::nullopt;
      return stamp.substr(0, 10);
    case Kind::time_of_day: {
      // A date alone names no time of day.
      if (text.size() == 10) return std::nullopt;
      if (is_clock_only(text)) return std::string(text);
      std::string rfc = db::format_rfc3339(*t);  // keeps a fraction
      size_t end = rfc.find_first_of("Z+-", 19);
      return rfc.substr(11, end - 11);
    }
    case Kind::zoned_timestamp:
      if (is_clock_only(text)) return std::nullopt;
      return db::format_rfc3339(*t);
  }
  return std::nullopt;
}

void rewrite(boost::json::object& obj, const Field& f, const std::string& name) {
  // Found as the record's reader finds it: exactly, else regardless of case.
  auto* v = const_cast<boost::json::value*>(json::find(obj, f.key));
  // Absent, null or not a string: the field keeps its specified meaning and
  // the record's own reader decides.
  if (!v || !v->is_string()) return;
  std::string_view text = text::trim_space(std::string_view(v->get_string()));
  if (text.empty()) return;
  auto out = readable(text, f.kind);
  if (!out) throw UnreadableDate(name, v->get_string());
  if (*out != text) *v = *out;  // a form the column takes stays as sent
}

}  // namespace

UnreadableDate::UnreadableDate(std::string_view field, std::string_view text)
    : InvalidInput([&] {
        std::string quoted;
        json::append_quoted(quoted, text);
        return fmt::format("Geçersiz tarih/saat: {}={}", field, quoted);
      }()) {}

void ReadableHeaderDates(boost::json::object& header) {
  for (const auto& f : kHeaderFields) rewrite(header, f, std::string(f.key));
}

void ReadableLineDates(boost::json::object& line, size_t index) {
  for (const auto& f : kLineFields) rewrite(line, f, fmt::format("lines[{}].{}", index, f.key));
}

}  // namespace korvel::orders
