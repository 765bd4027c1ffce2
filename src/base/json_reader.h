#pragma once
// Decoding of request bodies with one set of rules everywhere:
//  - unknown keys are ignored;
//  - a key is matched exactly first, otherwise without regard to case;
//  - null, or an absent key, leaves the target unchanged (its zero value);
//  - a value of the wrong type is an error (DecodeError).
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::json {

struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a whole document; throws DecodeError on malformed JSON.
boost::json::value parse(std::string_view text);
// The object of a document; throws DecodeError when it is not an object.
const boost::json::object& as_object(const boost::json::value& v, std::string_view what = "body");

// A request body holding one JSON object: the first JSON value of text is
// read and anything after it ignored; a null body reads as an empty
// object; any other kind of value, or malformed JSON, throws DecodeError.
boost::json::object decode_object(std::string_view text);
// The same for a body holding one JSON array; a null body reads as an empty
// array.
boost::json::array decode_array(std::string_view text);

// A body holding an array of records: read_fields(object, record) fills a
// record from each element; a null element gives a record left at its zero
// values; an element that is neither throws DecodeError.
template <typename T, typename ReadFields>
std::vector<T> decode_records(std::string_view text, ReadFields&& read_fields) {
  std::vector<T> out;
  for (const auto& item : decode_array(text)) {
    T record{};
    if (!item.is_null()) read_fields(as_object(item, "element"), record);
    out.push_back(std::move(record));
  }
  return out;
}

// The member for key (exact, else case-insensitive), or nullptr.
const boost::json::value* find(const boost::json::object& obj, std::string_view key);

// Readers of one member. They return whether a non-null value was read.
bool read(const boost::json::object& obj, std::string_view key, std::string& out);
bool read(const boost::json::object& obj, std::string_view key, int64_t& out);
bool read(const boost::json::object& obj, std::string_view key, int& out);
bool read(const boost::json::object& obj, std::string_view key, double& out);
bool read(const boost::json::object& obj, std::string_view key, bool& out);
bool read(const boost::json::object& obj, std::string_view key, std::vector<std::string>& out);
bool read(const boost::json::object& obj, std::string_view key, std::vector<int64_t>& out);

// Conversions of a single value with the same rules.
std::string to_string(const boost::json::value& v, std::string_view key);
int64_t to_int64(const boost::json::value& v, std::string_view key);
double to_double(const boost::json::value& v, std::string_view key);
bool to_bool(const boost::json::value& v, std::string_view key);

}  // namespace korvel::json
