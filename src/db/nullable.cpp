/*
 * Converts optional ERP values between database cell text, statement parameters and JSON in both
 * directions. Timestamp texts go through Cursor: the read_ helpers each consume one part from the
 * left, and the parsers chain them and end with done(), so trailing text is refused. The zone
 * offset is stored beside the wall-clock reading and is never applied to it; only format_rfc3339
 * prints it. Cell readers report bad text as DbError and JSON readers as DecodeError, except that
 * CustomTime turns unreadable JSON into an absent value.
 */
#include "db/nullable.h"

#include "base/json_reader.h"

#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include <limits>

namespace korvel::db {
namespace {

using std::chrono::microseconds;

// A left-to-right reader of fixed-width timestamp fields.
class Cursor {
 public:
  // Keeps only a view, so the text must outlive the cursor.
  explicit Cursor(std::string_view s) : s_(s) {}
  bool done() const { return i_ == s_.size(); }
  bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  // Moves on only when the character matches, so a caller can try alternatives one after another,
  // as in lit(' ') and then lit('T').
  bool lit(char c) {
    if (!peek(c)) return false;
    ++i_;
    return true;
  }
  // Takes exactly width digits, with no sign or blank. On failure neither the position nor out
  // changes.
  bool number(int width, int& out) {
    if (s_.size() - i_ < static_cast<size_t>(width)) return false;
    int v = 0;
    for (int k = 0; k < width; ++k) {
      char c = s_[i_ + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i_ += width;
    out = v;
    return true;
  }
  // One or more digits after a '.', read as a fraction of a second; digits
  // beyond microseconds (SQL Server keeps seven) are dropped.
  bool fraction(microseconds& out) {
    // A missing fraction is a success that leaves out untouched, so callers set it to zero
    // beforehand.
    if (!lit('.')) return true;
    size_t start = i_;
    int64_t micros = 0;
    int kept = 0;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
      // Digits past the sixth are consumed but not counted: ".1234567" gives 123456 microseconds,
      // cut off rather than rounded.
      if (kept < 6) {
        micros = micros * 10 + (s_[i_] - '0');
        ++kept;
      }
      ++i_;
    }
    // A '.' with no digit behind it is refused.
    if (i_ == start) return false;
    // Scales a short fraction up to microseconds: ".5" keeps one digit, and five more steps turn 5
    // into 500000.
    for (; kept < 6; ++kept) micros *= 10;
    out = microseconds{micros};
    return true;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

bool read_date(Cursor& c, std::chrono::local_days& out) {
  int y, m, d;
  if (!c.number(4, y) || !c.lit('-') || !c.number(2, m) || !c.lit('-') || !c.number(2, d)) return false;
  std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                  std::chrono::day{static_cast<unsigned>(d)}};
  // Has to precede the conversion, which would quietly carry an impossible day over: 2023-02-30
  // would become 2 March.
  if (!ymd.ok()) return false;
  out = std::chrono::local_days{ymd};
  return true;
}

// HH:MM:SS, with a fraction when allowed.
bool read_clock(Cursor& c, bool allow_fraction, microseconds& out) {
  int h, m, s;
  if (!c.number(2, h) || !c.lit(':') || !c.number(2, m) || !c.lit(':') || !c.number(2, s)) return false;
  // No lower bound is needed because number() never yields a negative. Hour 24 and the leap second
  // 60 are refused.
  if (h > 23 || m > 59 || s > 59) return false;
  microseconds frac{0};
  // When fractions are not allowed, a ".5" stays unread and the caller's done() check refuses the
  // text.
  if (allow_fraction && !c.fraction(frac)) return false;
  out = std::chrono::hours{h} + std::chrono::minutes{m} + std::chrono::seconds{s} + frac;
  return true;
}

// "Z", or a sign with hours and optional minutes ("+03", "+03:00", "+0300").
// strict_rfc3339 accepts only "Z" and "+hh:mm".
bool read_zone(Cursor& c, bool strict_rfc3339, std::chrono::minutes& out) {
  if (c.lit('Z')) {
    out = std::chrono::minutes{0};
    return true;
  }
  int sign = c.lit('+') ? 1 : (c.lit('-') ? -1 : 0);
  int h = 0, m = 0;
  if (sign == 0 || !c.number(2, h)) return false;
  // After a colon the minutes are required. Without one, "+03" must end the text and "+0300" reads
  // two more digits; the strict form refuses both.
  if (c.lit(':')) {
    if (!c.number(2, m)) return false;
  } else if (strict_rfc3339 || (!c.done() && !c.number(2, m))) {
    return false;
  }
  if (h > 23 || m > 59) return false;
  // The sign covers hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210.
  out = std::chrono::minutes{sign * (h * 60 + m)};
  return true;
}

// "YYYY-MM-DD<sep>HH:MM:SS[.f]" and nothing more, read as UTC.
std::optional<Timestamp> parse_plain(std::string_view text, char sep, bool allow_fraction) {
  Cursor c(text);
  std::chrono::local_days day;
  microseconds tod;
  if (!read_date(c, day) || !c.lit(sep) || !read_clock(c, allow_fraction, tod) || !c.done()) return std::nullopt;
  return Timestamp{day + tod, std::chrono::minutes{0}};
}

// The zone is required here; the same text without one is left to parse_plain with 'T'.
std::optional<Timestamp> parse_rfc3339(std::string_view text) {
  Cursor c(text);
  std::chrono::local_days day;
  microseconds tod;
  std::chrono::minutes off;
  if (!read_date(c, day) || !c.lit('T') || !read_clock(c, true, tod) || !read_zone(c, true, off) || !c.done())
    return std::nullopt;
  return Timestamp{day + tod, off};
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Returns a view into the caller's text, which has to stay alive while the result is used.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

Timestamp timestamp_from_cell(const std::string& text) {
  auto t = parse_db_timestamp(text);
  if (!t) throw DbError(fmt::format("converting \"{}\" to a timestamp failed", text));
  return *t;
}

// Compares in 64 bits, both bounds included, so the caller's narrowing cast cannot change the
// value. The type name serves only the error message.
int64_t whole_in_range(const boost::json::value& v, std::string_view key, int64_t lo, int64_t hi,
                       std::string_view type) {
  int64_t n = json::to_int64(v, key);
  if (n < lo || n > hi)
    throw json::DecodeError(fmt::format("json: cannot unmarshal number {} into field {} of type {}", n, key, type));
  return n;
}

// Date and clock fields of the wall-clock reading.
struct Civil {
  std::chrono::year_month_day ymd;
  std::chrono::hh_mm_ss<microseconds> hms;
};

Civil civil(const Timestamp& t) {
  // floor rounds towards the past, so the time of day is never negative before 1970 either: one
  // hour before the epoch is 1969-12-31 23:00. Truncation would give 1970-01-01 and minus one
  // hour.
  auto day = std::chrono::floor<std::chrono::days>(t.clock);
  return {std::chrono::year_month_day{day}, std::chrono::hh_mm_ss<microseconds>{t.clock - day}};
}

std::string format_with_fraction(const Timestamp& t) {
  std::string out = format_timestamp(t);
  auto micros = civil(t).hms.subseconds().count();
  // Padded to six digits, since 1500 microseconds must read ".001500" and not ".1500".
  if (micros != 0) out += fmt::format(".{:06}", micros);
  return out;
}

}  // namespace

// --- Timestamp text -------------------------------------------------------

std::optional<Timestamp> parse_db_timestamp(std::string_view text) {
  Cursor c(text);
  microseconds tod{0};
  // A third character ':' tells "10:30:00" from a date, where that place holds a digit of the
  // year. The size test guards the index.
  if (text.size() > 2 && text[2] == ':') {
    // A time-of-day column: the ERP's drivers put it on the first day of year 1.
    if (!read_clock(c, true, tod) || !c.done()) return std::nullopt;
    return Timestamp{std::chrono::local_days{std::chrono::year{1} / 1 / 1} + tod, std::chrono::minutes{0}};
  }
  std::chrono::local_days day;
  if (!read_date(c, day)) return std::nullopt;
  // A date alone means midnight.
  if (c.done()) return Timestamp{day, std::chrono::minutes{0}};
  if (!c.lit(' ') && !c.lit('T')) return std::nullopt;
  if (!read_clock(c, true, tod)) return std::nullopt;
  std::chrono::minutes off{0};
  c.lit(' ');  // SQL Server writes "... 10:30:00.0000000 +03:00"
  // The blank before a zone is already consumed, so a single trailing blank is accepted as well.
  if (!c.done() && (!read_zone(c, false, off) || !c.done())) return std::nullopt;
  return Timestamp{day + tod, off};
}

// Leaves out both the fraction and the offset. The year is padded to four digits, so a time-of-day
// value starts with "0001-01-01".
std::string format_timestamp(const Timestamp& t) {
  auto [ymd, hms] = civil(t);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count());
}

std::string format_rfc3339(const Timestamp& t) {
  std::string out = format_timestamp(t);
  // Position 10 is the blank behind the ten-character date, which holds for the four-digit years
  // the parsers produce.
  out[10] = 'T';
  auto micros = civil(t).hms.subseconds().count();
  if (micros != 0) {
    // Padding comes first, so 1500 gives "001500" and then "0015". The loop stops because a
    // nonzero value has a nonzero digit.
    std::string frac = fmt::format("{:06}", micros);
    while (frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  auto off = t.offset.count();
  if (off == 0) {
    out += 'Z';
  } else {
    char sign = off < 0 ? '-' : '+';
    // Division and remainder need a positive number: -210 becomes 210 and prints as "-03:30".
    if (off < 0) off = -off;
    out += fmt::format("{}{:02}:{:02}", sign, off / 60, off % 60);
  }
  return out;
}

// --- Database columns -----------------------------------------------------

void read_cell(const Cell& c, std::string& out) { out = c.value_or(std::string()); }

// Empty text is a valid value here; only NULL gives invalid.
void read_cell(const Cell& c, NullString& out) { out = c ? NullString{*c, true} : NullString{}; }

void read_cell(const Cell& c, NullInt32& out) {
  if (!c) {
    out = {};
    return;
  }
  // Parsed in 64 bits and checked before narrowing, so "2147483648" throws instead of wrapping to
  // a negative number.
  int64_t n = parse_int64(*c);
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
    throw DbError(fmt::format("converting \"{}\" to a 32-bit integer failed: out of range", *c));
  out = {static_cast<int32_t>(n), true};
}

void read_cell(const Cell& c, NullInt16& out) {
  if (!c) {
    out = {};
    return;
  }
  // The same check at 16 bits: "32768" throws.
  int64_t n = parse_int64(*c);
  if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max())
    throw DbError(fmt::format("converting \"{}\" to a 16-bit integer failed: out of range", *c));
  out = {static_cast<int16_t>(n), true};
}

// The conversion runs before the assignment, so out keeps its old value when the parser throws.
void read_cell(const Cell& c, NullFloat64& out) { out = c ? NullFloat64{parse_f64(*c), true} : NullFloat64{}; }
void read_cell(const Cell& c, NullBool& out) { out = c ? NullBool{parse_bool(*c), true} : NullBool{}; }
void read_cell(const Cell& c, NullTime& out) { out = c ? NullTime{timestamp_from_cell(*c), true} : NullTime{}; }
void read_cell(const Cell& c, CustomTime& out) { out = c ? CustomTime{timestamp_from_cell(*c), true} : CustomTime{}; }
void read_cell(const Cell& c, NullUUID& out) { out = c ? NullUUID{*c, true} : NullUUID{}; }

// The text is parsed and written anew, not passed through: "2024-05-01" becomes
// "2024-05-01T00:00:00Z", and unreadable text throws.
void read_time_cell_as_text(const Cell& c, NullString& out) {
  out = c ? NullString{format_rfc3339(timestamp_from_cell(*c)), true} : NullString{};
}

// --- Statement parameters -------------------------------------------------

Param to_param(const NullString& v) { return v.valid ? Param::str(v.value) : Param::null(); }
Param to_param(const NullInt32& v) { return v.valid ? Param::i64(v.value) : Param::null(); }
Param to_param(const NullInt16& v) { return v.valid ? Param::i64(v.value) : Param::null(); }
Param to_param(const NullFloat64& v) { return v.valid ? Param::f64(v.value) : Param::null(); }
Param to_param(const NullBool& v) { return v.valid ? Param::boolean(v.value) : Param::null(); }
// Binds the wall-clock reading with its fraction but without the offset: 10:30 at +03:00 is sent
// as 10:30:00.
Param to_param(const NullTime& v) { return v.valid ? Param::time(format_with_fraction(v.value)) : Param::null(); }
Param to_param(const CustomTime& v) { return v.valid ? Param::time(format_with_fraction(v.value)) : Param::null(); }
Param to_param(const NullUUID& v) {
  // Trimming only decides whether the text is blank; what gets bound keeps its surrounding blanks.
  return v.Valid && !trim(v.UUID).empty() ? Param::str(v.UUID) : Param::null();
}

// --- JSON writing ---------------------------------------------------------

void write_json(json::Writer& w, const std::string& v) { w.string(v); }
void write_json(json::Writer& w, const NullString& v) { w.string(v.valid ? v.value : std::string()); }
// Tests the flag instead of trusting value, which may hold something other than 0 while invalid.
void write_json(json::Writer& w, const NullInt32& v) { w.integer(v.valid ? v.value : 0); }
void write_json(json::Writer& w, const NullInt16& v) { w.integer(v.valid ? v.value : 0); }
void write_json(json::Writer& w, const NullFloat64& v) { w.number(v.valid ? v.value : 0); }
void write_json(json::Writer& w, const NullBool& v) { w.boolean(v.valid && v.value); }
void write_json(json::Writer& w, const NullTime& v) {
  // Written without fraction or offset, which is the one form the NullTime reader accepts.
  if (v.valid) w.string(format_timestamp(v.value));
  else w.null();
}
void write_json(json::Writer& w, const CustomTime& v) {
  if (v.valid) w.string(format_timestamp(v.value));
  else w.null();
}
void write_json(json::Writer& w, const NullUUID& v) {
  if (v.Valid && !trim(v.UUID).empty()) w.string(v.UUID);
  else w.null();
}

// --- JSON reading ---------------------------------------------------------

void read_json(const boost::json::value& v, std::string_view key, std::string& out) {
  if (!v.is_null()) out = json::to_string(v, key);
}

void read_json(const boost::json::value& v, std::string_view key, NullString& out) {
  out = v.is_null() ? NullString{} : NullString{json::to_string(v, key), true};
}

void read_json(const boost::json::value& v, std::string_view key, NullInt32& out) {
  if (v.is_null()) {
    out = {};
    return;
  }
  // The range check makes the cast below lossless.
  auto n = whole_in_range(v, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), "int32");
  out = {static_cast<int32_t>(n), true};
}

void read_json(const boost::json::value& v, std::string_view key, NullInt16& out) {
  if (v.is_null()) {
    out = {};
    return;
  }
  auto n = whole_in_range(v, key, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max(), "int16");
  out = {static_cast<int16_t>(n), true};
}

void read_json(const boost::json::value& v, std::string_view key, NullFloat64& out) {
  out = v.is_null() ? NullFloat64{} : NullFloat64{json::to_double(v, key), true};
}

void read_json(const boost::json::value& v, std::string_view key, NullBool& out) {
  out = v.is_null() ? NullBool{} : NullBool{json::to_bool(v, key), true};
}

void read_json(const boost::json::value& v, std::string_view key, NullTime& out) {
  // Reset first, so out is invalid, not stale, when the text is refused below.
  out = {};
  if (v.is_null()) return;
  std::string text = json::to_string(v, key);
  // An empty string counts as absent, like null; other text that does not fit is an error.
  if (text.empty()) return;
  auto t = parse_plain(text, ' ', false);
  if (!t)
    throw json::DecodeError(
        fmt::format("json: field {}: time \"{}\" is not in the form YYYY-MM-DD HH:MM:SS", key, text));
  out = {*t, true};
}

void read_json(const boost::json::value& v, std::string_view, CustomTime& out) {
  out = {};
  // The value's JSON text with its surrounding quotes stripped, unescaped
  // nowhere: anything that is not one of the three forms stays absent.
  std::string raw = boost::json::serialize(v);
  // A view into raw, so stripping the quotes copies nothing.
  std::string_view text = raw;
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  // Covers JSON null, which serializes to this word, and also a string holding "null".
  if (text.empty() || text == "null") return;
  // Each parser must match the whole text and the three differ in separator or zone, so at most
  // one succeeds and their order does not affect the result.
  auto t = parse_rfc3339(text);
  if (!t) t = parse_plain(text, 'T', true);
  if (!t) t = parse_plain(text, ' ', true);
  if (t) out = {*t, true};
}

// Accepts a plain string or an object with the fields "UUID" and "Valid". Surrounding blanks are
// removed in both cases, and a blank identifier stays invalid even when "Valid" is true.
void read_json(const boost::json::value& v, std::string_view key, NullUUID& out) {
  out = {};
  if (v.is_null()) return;
  if (v.is_string()) {
    auto text = trim(v.get_string());
    if (!text.empty()) out = {std::string(text), true};
    return;
  }
  // Any other kind of value is left to as_object to deal with.
  const auto& obj = json::as_object(v, key);
  std::string id;
  bool valid = false;
  json::read(obj, "UUID", id);
  json::read(obj, "Valid", valid);
  auto text = trim(id);
  if (valid && !text.empty()) out = {std::string(text), true};
}

}  // namespace korvel::db
