/*
 * Pins down how nullable database values cross three borders: JSON out and in, text cells read
 * from a result row, and parameters bound to a statement. The small helpers turn one value into
 * JSON text, or JSON text into one value, so that the tests can be tables of input and expected
 * result. The borders disagree on purpose about what counts as no value, so a change to one
 * conversion has to be checked against the others. Malformed JSON raises json::DecodeError and
 * malformed cells raise DbError, while CustomTime turns bad JSON into an invalid value instead.
 */
#include "db/nullable.h"

#include "base/json_reader.h"

#include <gtest/gtest.h>

namespace korvel::db {
namespace {

using namespace std::chrono;

template <typename T>
std::string json_of(const T& v) {
  json::Writer w;
  write_json(w, v);
  return w.text();
}

// The target starts out invalid, so a reader that leaves it untouched on null passes just like one
// that clears it. Clearing an already valid target is checked only for cells, in
// ReadsDatabaseCells.
template <typename T>
T from_json(std::string_view text) {
  T out{};
  read_json(json::parse(text), "field", out);
  return out;
}

// Builds the wall-clock reading and keeps the offset beside it in minutes, without shifting the
// time: at(2024, 5, 1, 10, 0, 0, 0, 180) is 10:00 at +03:00, not 13:00 or 07:00.
Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s, int micros = 0, int offset_min = 0) {
  return Timestamp{local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + microseconds{micros},
                   minutes{offset_min}};
}

// Ids need both a set flag and some non-blank text to be written; otherwise they become null. An
// id that is written keeps its outer blanks and its case. Times lose their fraction here, so
// 250000 microseconds vanish from the output.
TEST(Nullable, WritesInvalidValuesAsTheEmptyValueAndTimesAndIdsAsNull) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {json_of(NullString{}), R"("")"},
      {json_of(NullString{"", true}), R"("")"},
      {json_of(NullString{"a<b", true}), R"("a\u003cb")"},
      {json_of(NullInt32{}), "0"},
      {json_of(NullInt32{-7, true}), "-7"},
      {json_of(NullInt16{}), "0"},
      {json_of(NullFloat64{}), "0"},
      {json_of(NullFloat64{2.5, true}), "2.5"},
      {json_of(NullBool{}), "false"},
      {json_of(NullBool{true, true}), "true"},
      {json_of(NullTime{}), "null"},
      {json_of(NullTime{at(2024, 5, 1, 10, 30, 0, 250000), true}), R"("2024-05-01 10:30:00")"},
      {json_of(CustomTime{}), "null"},
      {json_of(CustomTime{at(2024, 5, 1, 10, 30, 0), true}), R"("2024-05-01 10:30:00")"},
      // the wall-clock reading is written, whatever the zone
      {json_of(CustomTime{at(2024, 5, 1, 10, 0, 0, 0, 180), true}), R"("2024-05-01 10:00:00")"},
      {json_of(NullUUID{}), "null"},
      {json_of(NullUUID{"   ", true}), "null"},
      {json_of(NullUUID{"abc", false}), "null"},
      {json_of(NullUUID{" 3F6C ", true}), R"(" 3F6C ")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// An empty string is a value for NullString but no value for NullTime and NullUUID. Ids are
// trimmed on the way in, although writing does not trim them, and they may also come as an object
// whose Valid flag must be true and whose text must not be blank.
TEST(Nullable, ReadsValidJson) {
  EXPECT_EQ(from_json<NullString>(R"("")"), (NullString{"", true}));
  EXPECT_EQ(from_json<NullString>("null"), NullString{});
  EXPECT_EQ(from_json<NullInt32>("0"), (NullInt32{0, true}));
  EXPECT_EQ(from_json<NullInt32>("-2147483648"), (NullInt32{INT32_MIN, true}));
  EXPECT_EQ(from_json<NullInt16>("32767"), (NullInt16{32767, true}));
  EXPECT_EQ(from_json<NullInt16>("null"), NullInt16{});
  EXPECT_EQ(from_json<NullFloat64>("3"), (NullFloat64{3, true}));
  EXPECT_EQ(from_json<NullBool>("false"), (NullBool{false, true}));
  EXPECT_EQ(from_json<NullTime>(R"("2024-05-01 10:30:00")"), (NullTime{at(2024, 5, 1, 10, 30, 0), true}));
  EXPECT_EQ(from_json<NullTime>(R"("")"), NullTime{});
  EXPECT_EQ(from_json<NullTime>("null"), NullTime{});
  EXPECT_EQ(from_json<NullUUID>(R"("  ab-12  ")"), (NullUUID{"ab-12", true}));
  EXPECT_EQ(from_json<NullUUID>(R"("   ")"), NullUUID{});
  EXPECT_EQ(from_json<NullUUID>(R"({"UUID":" ab ","Valid":true})"), (NullUUID{"ab", true}));
  EXPECT_EQ(from_json<NullUUID>(R"({"UUID":"ab","Valid":false})"), NullUUID{});
  EXPECT_EQ(from_json<NullUUID>(R"({"UUID":"  ","Valid":true})"), NullUUID{});
}

// Validity of a number does not survive a round trip: NULL goes out as 0, and 0 comes back as a
// real value. A client that returns what it received therefore turns NULL into 0.
TEST(Nullable, InvalidNumberWritesZeroThatReadsBackValid) {
  auto back = from_json<NullInt32>(json_of(NullInt32{}));
  EXPECT_EQ(back, (NullInt32{0, true}));
}

// The integer cases sit one step outside the range: 2147483648 is INT32_MAX + 1, and 32768 and
// -32769 flank the int16 limits. 30 February has a plausible day number but no such date exists,
// so the calendar has to be consulted too.
TEST(Nullable, RefusesJsonOfTheWrongForm) {
  struct Case {
    const char* what;
    // Wrapped in a function so that the read throws inside EXPECT_THROW and not while the table is
    // being built.
    std::function<void()> read;
  } cases[] = {
      {"string from number", [] { from_json<NullString>("1"); }},
      {"int32 fraction", [] { from_json<NullInt32>("1.5"); }},
      {"int32 overflow", [] { from_json<NullInt32>("2147483648"); }},
      {"int32 from string", [] { from_json<NullInt32>(R"("1")"); }},
      {"int16 overflow", [] { from_json<NullInt16>("32768"); }},
      {"int16 underflow", [] { from_json<NullInt16>("-32769"); }},
      {"float from bool", [] { from_json<NullFloat64>("true"); }},
      {"bool from number", [] { from_json<NullBool>("1"); }},
      {"time with T", [] { from_json<NullTime>(R"("2024-05-01T10:30:00")"); }},
      {"time with fraction", [] { from_json<NullTime>(R"("2024-05-01 10:30:00.5")"); }},
      {"time date only", [] { from_json<NullTime>(R"("2024-05-01")"); }},
      {"time day out of range", [] { from_json<NullTime>(R"("2024-02-30 10:30:00")"); }},
      {"time hour out of range", [] { from_json<NullTime>(R"("2024-05-01 24:00:00")"); }},
      {"time from number", [] { from_json<NullTime>("20240501"); }},
      {"uuid from number", [] { from_json<NullUUID>("42"); }},
      {"uuid from array", [] { from_json<NullUUID>("[]"); }},
      {"uuid object with wrong types", [] { from_json<NullUUID>(R"({"UUID":1,"Valid":true})"); }},
  };
  for (const auto& c : cases) EXPECT_THROW(c.read(), json::DecodeError) << c.what;
}

// NullTime refuses the T separator and fractions that are accepted here. A missing offset counts
// as zero, .125 becomes 125000 microseconds and -01:30 becomes -90 minutes; an offset without its
// colon makes the value invalid.
TEST(Nullable, CustomTimeAcceptsThreeFormsAndNeverFails) {
  struct Case {
    const char* json;
    bool valid;
    Timestamp value;
  } cases[] = {
      {R"("2024-05-01T10:30:00Z")", true, at(2024, 5, 1, 10, 30, 0)},
      {R"("2024-05-01T10:00:00+03:00")", true, at(2024, 5, 1, 10, 0, 0, 0, 180)},
      {R"("2024-05-01T10:30:00.125-01:30")", true, at(2024, 5, 1, 10, 30, 0, 125000, -90)},
      {R"("2024-05-01T10:30:00")", true, at(2024, 5, 1, 10, 30, 0)},
      {R"("2024-05-01 10:30:00")", true, at(2024, 5, 1, 10, 30, 0)},
      {R"("2024-05-01 10:30:00.5")", true, at(2024, 5, 1, 10, 30, 0, 500000)},
      {R"("01.05.2024")", false, {}},
      {R"("2024-05-01")", false, {}},
      {R"("2024-05-01T10:30:00+0300")", false, {}},
      {R"("")", false, {}},
      {"null", false, {}},
      {"20240501", false, {}},
      {"true", false, {}},
      {R"({"a":1})", false, {}},
  };
  for (const auto& c : cases) {
    CustomTime t;
    ASSERT_NO_THROW(t = from_json<CustomTime>(c.json)) << c.json;
    EXPECT_EQ(t.valid, c.valid) << c.json;
    // Rows that expect an invalid result carry an empty placeholder time, so the value is compared
    // only when it means something.
    if (c.valid) EXPECT_EQ(t.value, c.value) << c.json;
  }
}

TEST(Nullable, ReadsDatabaseCells) {
  Cell null;
  // Starts valid and true so that a NULL cell has something to clear; an untouched target would
  // write true.
  NullBool b{true, true};
  read_cell(null, b);
  EXPECT_EQ(json_of(b), "false");  // a NULL boolean column writes false

  struct BoolCase {
    const char* text;
    bool value;
  } bools[] = {{"t", true}, {"true", true}, {"1", true}, {"f", false}, {"false", false}, {"0", false}};
  for (const auto& c : bools) {
    read_cell(Cell{c.text}, b);
    EXPECT_EQ(b, (NullBool{c.value, true})) << c.text;
  }

  NullInt16 i16;
  read_cell(Cell{"5"}, i16);
  EXPECT_EQ(i16, (NullInt16{5, true}));
  NullInt32 i32;
  read_cell(Cell{"12.0000"}, i32);  // numeric columns
  EXPECT_EQ(i32, (NullInt32{12, true}));
  NullFloat64 f;
  read_cell(Cell{"1234.5678"}, f);
  EXPECT_EQ(f, (NullFloat64{1234.5678, true}));
  NullString s;
  read_cell(Cell{""}, s);
  EXPECT_EQ(s, (NullString{"", true}));
  NullUUID id;
  // An empty cell that is not NULL gives a valid id with empty text, whereas blank JSON text gives
  // an invalid one. The target is then valid when the NULL cell below is read, which shows that
  // NULL resets it.
  read_cell(Cell{""}, id);
  EXPECT_EQ(id, (NullUUID{"", true}));
  read_cell(null, id);
  EXPECT_EQ(id, NullUUID{});

  struct Bad {
    const char* what;
    std::function<void()> read;
  } bad[] = {
      {"int16 overflow", [] { NullInt16 v; read_cell(Cell{"40000"}, v); }},
      {"int32 text", [] { NullInt32 v; read_cell(Cell{"abc"}, v); }},
      {"float text", [] { NullFloat64 v; read_cell(Cell{"1,5"}, v); }},
      {"bool text", [] { NullBool v; read_cell(Cell{"yes"}, v); }},
      {"time text", [] { NullTime v; read_cell(Cell{"01.05.2024"}, v); }},
  };
  for (const auto& c : bad) EXPECT_THROW(c.read(), DbError) << c.what;
}

// A seventh fraction digit is cut, not rounded: .1234567 gives 123456 microseconds. A time without
// a date lands on 1 January of year 1, and +03 alone means 180 minutes. The RFC 3339 text drops
// trailing zeros of the fraction, so .250000 prints as .25, and a zero offset prints as Z.
TEST(Nullable, ReadsDatabaseTimestampTexts) {
  struct Case {
    const char* text;
    Timestamp value;
    const char* rfc3339;
  } cases[] = {
      {"2024-05-01", at(2024, 5, 1, 0, 0, 0), "2024-05-01T00:00:00Z"},
      {"2024-05-01 10:30:00", at(2024, 5, 1, 10, 30, 0), "2024-05-01T10:30:00Z"},
      {"2024-05-01 10:30:00.000", at(2024, 5, 1, 10, 30, 0), "2024-05-01T10:30:00Z"},
      {"2024-05-01 10:30:00.1234567", at(2024, 5, 1, 10, 30, 0, 123456), "2024-05-01T10:30:00.123456Z"},
      {"2024-05-01 10:30:00.25+03", at(2024, 5, 1, 10, 30, 0, 250000, 180), "2024-05-01T10:30:00.25+03:00"},
      {"2024-05-01 10:30:00 -05:30", at(2024, 5, 1, 10, 30, 0, 0, -330), "2024-05-01T10:30:00-05:30"},
      {"2024-05-01T10:30:00Z", at(2024, 5, 1, 10, 30, 0), "2024-05-01T10:30:00Z"},
      {"09:15:00", at(1, 1, 1, 9, 15, 0), "0001-01-01T09:15:00Z"},
  };
  for (const auto& c : cases) {
    auto t = parse_db_timestamp(c.text);
    // Has to stop the test on failure, since the next lines dereference the optional.
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(*t, c.value) << c.text;
    EXPECT_EQ(format_rfc3339(*t), c.rfc3339) << c.text;
  }
  // Seconds are required as soon as there is a time of day, and leftover text after a complete
  // timestamp is refused.
  for (const char* bad : {"", "2024-13-01", "2024-05-01 10:30", "2024-05-01 10:30:00 x", "10:30"})
    EXPECT_FALSE(parse_db_timestamp(bad)) << bad;

  // A date-only column read as text comes out as a full timestamp at midnight, not as the text the
  // database sent.
  NullString text;
  read_time_cell_as_text(Cell{"2024-05-01"}, text);
  EXPECT_EQ(text, (NullString{"2024-05-01T00:00:00Z", true}));
}

// An empty but valid string binds as empty text, while a blank id binds as NULL even when flagged
// valid. An id with content is bound untrimmed. Times keep their microseconds here, padded to six
// digits, so 5 becomes .000005, and a zero fraction is left out.
TEST(Nullable, BindsValidValuesAndNullOtherwise) {
  struct Case {
    Param got;
    Param::Kind kind;
    std::string text;
  } cases[] = {
      {to_param(NullString{"", true}), Param::Kind::Text, ""},
      {to_param(NullString{}), Param::Kind::Null, ""},
      {to_param(NullInt16{-3, true}), Param::Kind::Int, "-3"},
      {to_param(NullInt32{}), Param::Kind::Null, ""},
      {to_param(NullFloat64{0.5, true}), Param::Kind::Float, "0.5"},
      {to_param(NullBool{false, true}), Param::Kind::Bool, "false"},
      {to_param(NullBool{}), Param::Kind::Null, ""},
      {to_param(NullTime{at(2024, 5, 1, 10, 30, 0), true}), Param::Kind::Time, "2024-05-01 10:30:00"},
      {to_param(CustomTime{at(2024, 5, 1, 10, 30, 0, 5), true}), Param::Kind::Time, "2024-05-01 10:30:00.000005"},
      {to_param(CustomTime{}), Param::Kind::Null, ""},
      {to_param(NullUUID{" ab ", true}), Param::Kind::Text, " ab "},
      {to_param(NullUUID{"  ", true}), Param::Kind::Null, ""},
      {to_param(NullUUID{"ab", false}), Param::Kind::Null, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.kind, c.kind) << c.text;
    EXPECT_EQ(c.got.text, c.text);
  }
}

}  // namespace
}  // namespace korvel::db
