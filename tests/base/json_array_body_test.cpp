/*
 * Checks that decode_array reads the leading array and ignores text after it, takes null as an
 * empty array, and throws DecodeError for an object, a string, an unfinished array or an empty
 * body.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

namespace korvel::json {
namespace {

TEST(JsonArrayBody, ReadsTheFirstValueAsAnArray) {
  struct Case {
    std::string body;
    size_t size;  // elements read
    bool fails;
  } cases[] = {
      {"[1,{\"a\":2}]", 2, false}, {"null", 0, false},  {"[] trailing text", 0, false},
      {" [ null ] ", 1, false},    {"{}", 0, true},     {"\"x\"", 0, true},
      {"[", 0, true},              {"", 0, true},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      EXPECT_THROW(decode_array(c.body), DecodeError) << c.body;
    } else {
      EXPECT_EQ(decode_array(c.body).size(), c.size) << c.body;
    }
  }
}

}  // namespace
}  // namespace korvel::json
