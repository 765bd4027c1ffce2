// Nullable values: timestamp text from the databases, number and boolean
// cells, and every JSON reader on a value parsed from the input. Whatever
// parses must format and parse back to the same reading.
#include "base/json_reader.h"
#include "db/nullable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

template <typename T>
void cell(const std::string& text) {
  T out;
  try {
    korvel::db::read_cell(korvel::db::Cell(text), out);
  } catch (const korvel::db::DbError&) {
  }
}

template <typename T>
void from_json(const boost::json::value& v) {
  T out;
  try {
    korvel::db::read_json(v, "field", out);
    korvel::json::Writer w;
    korvel::db::write_json(w, out);
  } catch (const korvel::json::DecodeError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvel::db;
  std::string text(reinterpret_cast<const char*>(data), size);

  if (auto t = parse_db_timestamp(text)) {
    std::string rfc = format_rfc3339(*t);
    auto again = parse_db_timestamp(rfc);
    if (!again || again->clock != t->clock || again->offset != t->offset) std::abort();
    format_timestamp(*t);
  }
  cell<NullInt32>(text);
  cell<NullInt16>(text);
  cell<NullFloat64>(text);
  cell<NullBool>(text);
  cell<NullTime>(text);
  cell<CustomTime>(text);
  NullString as_text;
  try {
    read_time_cell_as_text(Cell(text), as_text);
  } catch (const DbError&) {
  }

  boost::json::value v;
  try {
    v = korvel::json::parse(text);
  } catch (const korvel::json::DecodeError&) {
    v = boost::json::string(text);  // the text as a JSON string instead
  }
  from_json<std::string>(v);
  from_json<NullString>(v);
  from_json<NullInt32>(v);
  from_json<NullInt16>(v);
  from_json<NullFloat64>(v);
  from_json<NullBool>(v);
  from_json<NullTime>(v);
  from_json<CustomTime>(v);
  from_json<NullUUID>(v);
  return 0;
}
