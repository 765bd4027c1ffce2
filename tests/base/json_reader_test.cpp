/*
 * Checks how decode_object turns a body into an object and how read copies one field into a typed
 * variable. In these cases read returns true after storing a value, returns false for a null or
 * missing field, and throws DecodeError on a type mismatch.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

namespace korvel::json {
namespace {

TEST(JsonReader, MatchesKeysExactlyThenWithoutCase) {
  auto obj = decode_object(R"({"UserName":"a","username":"b","PASSWORD":"p"})");
  std::string user, pass;
  // The exact key wins although UserName comes first in the body; PASSWORD is found only because
  // no exact "password" exists.
  read(obj, "username", user);
  read(obj, "password", pass);
  EXPECT_EQ(user, "b");
  EXPECT_EQ(pass, "p");
}

TEST(JsonReader, TypeRules) {
  auto obj = decode_object(R"({"s":5,"i":1.5,"n":null,"big":9007199254740993,"f":3,"b":"true"})");
  std::string s = "kept";
  int64_t i = 7;
  double f = 0;
  bool b = false;
  EXPECT_THROW(read(obj, "s", s), DecodeError);
  EXPECT_THROW(read(obj, "i", i), DecodeError);
  EXPECT_FALSE(read(obj, "n", s));
  EXPECT_EQ(s, "kept");  // null leaves the field as it was
  EXPECT_TRUE(read(obj, "big", i));
  // This is 2^53 + 1, which a double cannot hold, so the value must not pass through one on its
  // way.
  EXPECT_EQ(i, 9007199254740993);
  EXPECT_TRUE(read(obj, "f", f));
  EXPECT_EQ(f, 3.0);
  EXPECT_THROW(read(obj, "b", b), DecodeError);
  EXPECT_FALSE(read(obj, "missing", s));
}

TEST(JsonReader, BodyIsTheFirstValue) {
  EXPECT_TRUE(decode_object("null").empty());
  EXPECT_EQ(decode_object(R"({"a":1} trailing)").size(), 1u);
  EXPECT_EQ(decode_object(R"(  {"a":1}{"b":2})").size(), 1u);
  for (const char* bad : {"", "[1]", "\"x\"", "{\"a\":", "{bad}"}) EXPECT_THROW(decode_object(bad), DecodeError) << bad;
}

}  // namespace
}  // namespace korvel::json
