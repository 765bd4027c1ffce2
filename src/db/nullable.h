#pragma once
// Optional values of ERP records. Each type carries a value and a validity
// flag and knows four things: how it is read from a database column, how it
// is bound as a statement parameter, how it is written in JSON and how it
// is read from JSON.
//
// The JSON forms are the front-end's: an invalid text, number or boolean is
// written as its empty value ("", 0, false) so the forms never meet a null
// there, while timestamps and identifiers are written as null. Reading back
// therefore does not keep invalidity: an invalid NullInt32 writes 0 and 0
// reads back as a valid 0.
#include "db/param.h"
#include "db/result.h"
#include "base/json_writer.h"

#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::db {

// A timestamp as read: the wall-clock reading and the zone offset it was
// given with (0 when the source had no zone). JSON and parameters use the
// wall-clock reading itself, without converting between zones.
struct Timestamp {
  std::chrono::local_time<std::chrono::microseconds> clock{};
  std::chrono::minutes offset{0};

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

struct NullString {
  std::string value;
  bool valid = false;
  friend bool operator==(const NullString&, const NullString&) = default;
};
struct NullInt32 {
  int32_t value = 0;
  bool valid = false;
  friend bool operator==(const NullInt32&, const NullInt32&) = default;
};
struct NullInt16 {
  int16_t value = 0;
  bool valid = false;
  friend bool operator==(const NullInt16&, const NullInt16&) = default;
};
struct NullFloat64 {
  double value = 0;
  bool valid = false;
  friend bool operator==(const NullFloat64&, const NullFloat64&) = default;
};
struct NullBool {
  bool value = false;
  bool valid = false;
  friend bool operator==(const NullBool&, const NullBool&) = default;
};
// A timestamp read strictly from "YYYY-MM-DD HH:MM:SS" in JSON.
struct NullTime {
  Timestamp value;
  bool valid = false;
  friend bool operator==(const NullTime&, const NullTime&) = default;
};
// A timestamp that accepts the three forms the front-end sends and treats
// anything else as absent rather than refusing the request.
struct CustomTime {
  Timestamp value;
  bool valid = false;
  friend bool operator==(const CustomTime&, const CustomTime&) = default;
};
// An identifier kept as text exactly as received (not parsed).
struct NullUUID {
  std::string UUID;
  bool Valid = false;
  friend bool operator==(const NullUUID&, const NullUUID&) = default;
};

// --- Timestamp text -------------------------------------------------------

// Reads a database timestamp text: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS[.f…]"
// with an optional zone ("Z", "+03", "+03:00", "+0300", also after a blank),
// or a time of day alone "HH:MM:SS[.f…]" (taken on 0001-01-01). nullopt
// when the text is none of these.
std::optional<Timestamp> parse_db_timestamp(std::string_view text);
// "YYYY-MM-DD HH:MM:SS" of the wall-clock reading.
std::string format_timestamp(const Timestamp& t);
// "YYYY-MM-DDTHH:MM:SS[.f]Z" or with "+hh:mm": the form in which date and
// time columns read into text fields reach the front-end; the fraction
// appears only when it is not zero, without trailing zeros.
std::string format_rfc3339(const Timestamp& t);

// --- Database columns -----------------------------------------------------
// NULL gives invalid; a value that cannot be converted throws DbError.

void read_cell(const Cell& c, std::string& out);  // plain text, "" for NULL
void read_cell(const Cell& c, NullString& out);
void read_cell(const Cell& c, NullInt32& out);
void read_cell(const Cell& c, NullInt16& out);
void read_cell(const Cell& c, NullFloat64& out);
void read_cell(const Cell& c, NullBool& out);
void read_cell(const Cell& c, NullTime& out);
void read_cell(const Cell& c, CustomTime& out);
void read_cell(const Cell& c, NullUUID& out);
// A date or time column read into a text field: its RFC 3339 form.
void read_time_cell_as_text(const Cell& c, NullString& out);

// --- Statement parameters (invalid binds NULL) ----------------------------

Param to_param(const NullString& v);
Param to_param(const NullInt32& v);
Param to_param(const NullInt16& v);
Param to_param(const NullFloat64& v);
Param to_param(const NullBool& v);
Param to_param(const NullTime& v);
Param to_param(const CustomTime& v);
// NULL also when the text is blank: the ERP refuses an empty identifier.
Param to_param(const NullUUID& v);

// --- JSON -----------------------------------------------------------------

void write_json(json::Writer& w, const std::string& v);
void write_json(json::Writer& w, const NullString& v);
void write_json(json::Writer& w, const NullInt32& v);
void write_json(json::Writer& w, const NullInt16& v);
void write_json(json::Writer& w, const NullFloat64& v);
void write_json(json::Writer& w, const NullBool& v);
void write_json(json::Writer& w, const NullTime& v);
void write_json(json::Writer& w, const CustomTime& v);
void write_json(json::Writer& w, const NullUUID& v);

// Readers of one JSON value; key names the field in error messages. They
// throw json::DecodeError for a value of the wrong form, except CustomTime,
// which never fails. A null gives invalid (plain text: left unchanged).
void read_json(const boost::json::value& v, std::string_view key, std::string& out);
void read_json(const boost::json::value& v, std::string_view key, NullString& out);
void read_json(const boost::json::value& v, std::string_view key, NullInt32& out);
void read_json(const boost::json::value& v, std::string_view key, NullInt16& out);
void read_json(const boost::json::value& v, std::string_view key, NullFloat64& out);
void read_json(const boost::json::value& v, std::string_view key, NullBool& out);
void read_json(const boost::json::value& v, std::string_view key, NullTime& out);
void read_json(const boost::json::value& v, std::string_view key, CustomTime& out);
void read_json(const boost::json::value& v, std::string_view key, NullUUID& out);

}  // namespace korvel::db
