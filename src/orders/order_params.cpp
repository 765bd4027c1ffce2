/*
 * Turns nullable request fields into statement parameters and produces the audit name, identifiers
 * and timestamps that go with them. The binding functions decide, partly through the small
 * predicates at the top, whether a value counts as given, and then bind it, a default or NULL;
 * malformed dates and identifiers become NULL rather than errors. No state is kept between calls.
 */
#include "orders/order_params.h"

#include "base/utf8.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <ctime>

namespace korvel::orders {
namespace {

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

bool present(const db::NullString& v) { return v.valid && !trim(v.value).empty(); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// YYYY-MM-DD naming a real calendar day.
bool is_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!is_digit(s[i])) return false;
  auto num = [&](size_t at, size_t n) { return std::stoi(std::string(s.substr(at, n))); };
  std::chrono::year_month_day ymd{std::chrono::year{num(0, 4)}, std::chrono::month{static_cast<unsigned>(num(5, 2))},
                                  std::chrono::day{static_cast<unsigned>(num(8, 2))}};
  // The shape alone is not enough: 2023-02-29 gets this far and is refused here, while 2024-02-29
  // passes. The digit check above also keeps std::stoi from throwing.
  return ymd.ok();
}

bool is_zero_time(const db::Timestamp& t) { return db::format_timestamp(t) == "0001-01-01 00:00:00"; }

}  // namespace

std::string buildV3AuditUser(const std::optional<users::User>& user) {
  if (!user) return "V3-0";
  std::string name = trim(text::to_upper(trim(user->V3Username)));
  int64_t group = user->V3UserGroup;
  // 300 becomes 3, while 250 is kept. A group of 0 or less is left out of the name, so AYSE with
  // group 0 gives V3-AYSE.
  if (group >= 100 && group % 100 == 0) group /= 100;
  if (!name.empty()) return group > 0 ? fmt::format("V3-{}{}", name, group) : "V3-" + name;
  // The login name is used without the prefix or upper case, and the group does not appear in it.
  std::string login = trim(user->Username);
  if (!login.empty()) return login;
  return group > 0 ? fmt::format("V3-{}", group) : "V3-0";
}

std::string normalizeVatCode(const db::NullString& code) {
  if (!code.valid) return {};
  std::string c = trim(code.value);
  return c == "0" ? std::string() : c;
}

db::Param nullableString(const db::NullString& v, const std::string& def) {
  return db::Param::str(present(v) ? v.value : def);
}

db::Param nullableDateString(const db::NullString& v) {
  return present(v) && is_date(v.value) ? db::Param::time(v.value + " 00:00:00") : db::Param::null();
}

db::Param nullableUUID(const db::NullUUID& v) { return v.Valid ? db::Param::str(v.UUID) : db::Param::null(); }

db::Param nullableUUID(const db::NullString& v) {
  if (!present(v)) return db::Param::null();
  auto id = ParseUUID(v.value);
  return id ? db::Param::str(*id) : db::Param::null();
}

db::Param TextOrNull(const db::NullString& v) { return present(v) ? db::Param::str(v.value) : db::Param::null(); }

db::Param WholeOr(const db::NullInt16& v, int64_t def) { return db::Param::i64(v.valid ? v.value : def); }
db::Param WholeOr(const db::NullInt32& v, int64_t def) { return db::Param::i64(v.valid ? v.value : def); }
db::Param NumberOr(const db::NullFloat64& v, double def) { return db::Param::f64(v.valid ? v.value : def); }
db::Param FlagOr(const db::NullBool& v, bool def) { return db::Param::boolean(v.valid ? v.value : def); }

db::Param TimeOrNow(const db::NullTime& v, const std::string& now) {
  return v.valid && !is_zero_time(v.value) ? db::to_param(v) : db::Param::time(now);
}
db::Param TimeOrNow(const db::CustomTime& v, const std::string& now) {
  return v.valid && !is_zero_time(v.value) ? db::to_param(v) : db::Param::time(now);
}

std::optional<std::string> ParseUUID(std::string_view s) {
  // The prefix has 9 characters and a hyphenated UUID 36, hence 45; braces add 2, hence 38. Both
  // forms end up in the 36-character branch below. A prefix in mixed case is not recognised.
  if (s.size() == 45 && (s.starts_with("urn:uuid:") || s.starts_with("URN:UUID:"))) s.remove_prefix(9);
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  std::string hex;
  if (s.size() == 36) {
    for (size_t i = 0; i < 36; ++i) {
      bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash ? s[i] != '-' : !is_hex(s[i])) return std::nullopt;
      if (!dash) hex.push_back(s[i]);
    }
  } else if (s.size() == 32) {
    for (char c : s)
      if (!is_hex(c)) return std::nullopt;
    hex = s;
  } else {
    return std::nullopt;
  }
  for (auto& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4), hex.substr(16, 4),
                     hex.substr(20));
}

std::string NewUUID() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes for a new identifier");
  // These two lines set the version digit to 4 and the variant bits to binary 10: a byte 0xAB
  // becomes 0x4B here, and 0xFF becomes 0xBF in the next line.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  std::string hex;
  // Two zero-padded digits per byte give exactly 32, so ParseUUID cannot return nullopt and its
  // result can be dereferenced.
  for (unsigned char c : b) hex += fmt::format("{:02x}", c);
  return *ParseUUID(hex);
}

std::string LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace korvel::orders
