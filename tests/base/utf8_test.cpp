/*
 * Checks conversion between UTF-8 and UTF-16, replacement of malformed bytes and trimming of
 * Unicode white space. The round trip and valid_utf8 must agree on each input, so one expected
 * text serves both.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace korvel::text {
namespace {

TEST(Utf8, RoundTripsThroughUtf16AndReplacesMalformedBytes) {
  struct Case {
    std::string in, back;
  } cases[] = {
      {"plain", "plain"},
      {"Çocuk Gömleği İŞ", "Çocuk Gömleği İŞ"},
      {"emoji 🔥", "emoji 🔥"},
      {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  // Each malformed byte gets its own replacement character: the unfinished pair E2 82 becomes two,
  // not one.
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(c.in)), c.back) << c.in;
    EXPECT_EQ(valid_utf8(c.in), c.back) << c.in;
  }
  // The emoji lies beyond U+FFFF and takes a surrogate pair; half a pair on its own is replaced.
  EXPECT_EQ(utf8_to_utf16("🔥").size(), 2u);
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  admin\t\n", "admin"},
      {"\u00a0admin\u3000", "admin"},
      {"\u2003 a b \u2029", "a b"},
      {"İstanbul\u0085", "İstanbul"},
      {"\u00a0\u00a0", ""},
      {"", ""},
      {"x\xff ", "x\xff"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace korvel::text
