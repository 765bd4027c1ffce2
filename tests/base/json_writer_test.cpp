/*
 * Checks the JSON text that is produced: string escapes, number forms, and the field order of a
 * finished document. append_quoted and append_number add to a string the caller owns, while Writer
 * chains its calls and hands over the text through finish.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

namespace korvel::json {
namespace {

TEST(JsonWriter, EscapesHtmlCharactersAndControls) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"line\nbreak\ttab\"q\\", R"("line\nbreak\ttab\"q\\")"},
      {std::string("\x01", 1), R"("\u0001")"},
      {"ç ğ İ ş", "\"ç ğ İ ş\""},
      {"\xff", R"("\ufffd")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_quoted(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

// Exponents start at 1e21 and below 0.000001: 1e20 is written out in full, and 1e-7 keeps its
// exponent.
TEST(JsonWriter, NumbersInShortestForm) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {0, "0"}, {1, "1"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {1234.5678, "1234.5678"},
      {1e20, "100000000000000000000"}, {1e21, "1e+21"}, {1e-7, "1e-7"}, {0.000001, "0.000001"},
      {123456789.125, "123456789.125"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_number(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// A list that is nullopt becomes null, an empty one becomes [], so a reader can tell them apart.
TEST(JsonWriter, KeepsFieldOrderAndEndsWithLineBreak) {
  Writer w;
  w.begin_object().key("z").integer(1).key("a").strings(std::nullopt).key("m").begin_array().end_array().key("e");
  w.strings(std::vector<std::string>{});
  w.end_object();
  EXPECT_EQ(std::move(w).finish(), "{\"z\":1,\"a\":null,\"m\":[],\"e\":[]}\n");
}

}  // namespace
}  // namespace korvel::json
