/*
 * Parses JSON text and takes typed values out of it, reporting bad syntax and wrong types alike as
 * DecodeError. A request body goes through decode_object or decode_array, then each field through
 * a read overload, which looks the key up with find and converts it with the matching to_
 * function. Conversions are strict: no text is turned into a number, nor a number into a bool.
 */
#include "base/json_reader.h"

#include <boost/json/parse.hpp>
#include <boost/json/stream_parser.hpp>

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace korvel::json {
namespace {

// Folds ASCII letters only; other bytes must be identical.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// Builds the message from the kind found: a number where text is wanted for "name" gives "json:
// cannot unmarshal number into field name of type string".
[[noreturn]] void wrong_type(const boost::json::value& v, std::string_view key, std::string_view want) {
  const char* got = "value";
  switch (v.kind()) {
    case boost::json::kind::string: got = "string"; break;
    case boost::json::kind::bool_: got = "bool"; break;
    case boost::json::kind::array: got = "array"; break;
    case boost::json::kind::object: got = "object"; break;
    case boost::json::kind::double_:
    case boost::json::kind::int64:
    case boost::json::kind::uint64: got = "number"; break;
    case boost::json::kind::null: got = "null"; break;
  }
  throw DecodeError(fmt::format("json: cannot unmarshal {} into field {} of type {}", got, key, want));
}

}  // namespace

boost::json::value parse(std::string_view text) {
  boost::system::error_code ec;
  // The whole text must be one value; unlike in first_value, anything but whitespace after it is
  // an error.
  auto v = boost::json::parse(text, ec);
  if (ec) throw DecodeError(fmt::format("invalid JSON: {}", ec.message()));
  return v;
}

namespace {

// The first JSON value of text; anything after it is ignored.
boost::json::value first_value(std::string_view text) {
  boost::json::stream_parser parser;
  boost::system::error_code ec;
  parser.write_some(text.data(), text.size(), ec);  // stops after the first value
  // A bare number such as 12 could still go on, so the parser is not done until finish tells it
  // that the input has ended. For empty or cut-off text, finish sets the error.
  if (!ec && !parser.done()) parser.finish(ec);
  if (ec) throw DecodeError(fmt::format("invalid JSON: {}", ec.message()));
  return parser.release();
}

}  // namespace

boost::json::object decode_object(std::string_view text) {
  boost::json::value v = first_value(text);
  // A body of null counts as an empty object, so every field then reads as absent.
  if (v.is_null()) return {};
  if (!v.is_object()) wrong_type(v, "body", "object");
  return std::move(v.get_object());
}

boost::json::array decode_array(std::string_view text) {
  boost::json::value v = first_value(text);
  if (v.is_null()) return {};
  if (!v.is_array()) wrong_type(v, "body", "array");
  return std::move(v.get_array());
}

const boost::json::object& as_object(const boost::json::value& v, std::string_view what) {
  if (!v.is_object()) wrong_type(v, what, "object");
  // The reference points into v and is valid only as long as v is.
  return v.get_object();
}

const boost::json::value* find(const boost::json::object& obj, std::string_view key) {
  // An exact match wins over one that differs in case, wherever it stands: with {"ID":1,"id":2},
  // "id" finds 2, while "Id" finds the first entry, 1.
  if (auto it = obj.find(key); it != obj.end()) return &it->value();
  for (const auto& kv : obj)
    if (iequals(kv.key(), key)) return &kv.value();
  return nullptr;
}

std::string to_string(const boost::json::value& v, std::string_view key) {
  if (!v.is_string()) wrong_type(v, key, "string");
  return std::string(v.get_string());
}

int64_t to_int64(const boost::json::value& v, std::string_view key) {
  if (v.is_int64()) return v.get_int64();
  // A value above the int64 maximum, such as 9223372036854775808, fails this test and ends in the
  // type error below instead of wrapping to a negative number.
  if (v.is_uint64() && v.get_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return static_cast<int64_t>(v.get_uint64());
  if (v.is_double()) {
    // Go rejects fractions and numbers written with an exponent alike; a
    // whole number written as 5.0 is still a fraction in JSON terms.
    throw DecodeError(fmt::format("json: cannot unmarshal number {} into field {} of type int", v.get_double(), key));
  }
  wrong_type(v, key, "int");
}

double to_double(const boost::json::value& v, std::string_view key) {
  if (v.is_double()) return v.get_double();
  // Whole numbers beyond 2^53 may lose their last digits: 9007199254740993 becomes
  // 9007199254740992.
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  wrong_type(v, key, "float64");
}

bool to_bool(const boost::json::value& v, std::string_view key) {
  if (!v.is_bool()) wrong_type(v, key, "bool");
  return v.get_bool();
}

bool read(const boost::json::object& obj, std::string_view key, std::string& out) {
  auto* v = find(obj, key);
  // An absent key and an explicit null are treated alike: out keeps the caller's default and the
  // result is false. A wrong type throws before out is assigned. The other overloads follow the
  // same rule.
  if (!v || v->is_null()) return false;
  out = to_string(*v, key);
  return true;
}

bool read(const boost::json::object& obj, std::string_view key, int64_t& out) {
  auto* v = find(obj, key);
  if (!v || v->is_null()) return false;
  out = to_int64(*v, key);
  return true;
}

bool read(const boost::json::object& obj, std::string_view key, int& out) {
  auto* v = find(obj, key);
  if (!v || v->is_null()) return false;
  int64_t n = to_int64(*v, key);
  // Checked before the cast, which would otherwise change the value silently: with a 32-bit int,
  // 2147483648 throws.
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    throw DecodeError(fmt::format("json: number {} overflows field {}", n, key));
  out = static_cast<int>(n);
  return true;
}

bool read(const boost::json::object& obj, std::string_view key, double& out) {
  auto* v = find(obj, key);
  if (!v || v->is_null()) return false;
  out = to_double(*v, key);
  return true;
}

bool read(const boost::json::object& obj, std::string_view key, bool& out) {
  auto* v = find(obj, key);
  if (!v || v->is_null()) return false;
  out = to_bool(*v, key);
  return true;
}

bool read(const boost::json::object& obj, std::string_view key, std::vector<std::string>& out) {
  auto* v = find(obj, key);
  if (!v || v->is_null()) return false;
  if (!v->is_array()) wrong_type(*v, key, "[]string");
  // Filled apart from out, so a bad element halfway through leaves the caller's list as it was. An
  // empty array does replace it and returns true.
  std::vector<std::string> list;
  for (const auto& e : v->get_array()) list.push_back(e.is_null() ? std::string() : to_string(e, key));
  out = std::move(list);
  return true;
}

bool read(const boost::json::object& obj, std::string_view key, std::vector<int64_t>& out) {
  auto* v = find(obj, key);
  if (!v || v->is_null()) return false;
  if (!v->is_array()) wrong_type(*v, key, "[]int");
  std::vector<int64_t> list;
  // A null element keeps its place as 0: [1, null, 3] gives 1, 0, 3.
  for (const auto& e : v->get_array()) list.push_back(e.is_null() ? 0 : to_int64(e, key));
  out = std::move(list);
  return true;
}

}  // namespace korvel::json
