/*
 * Checks that a file name placed in a Content-Disposition header can't end the quoted value or
 * start a new header line.
 */
#include "http/content_disposition.h"

#include <gtest/gtest.h>

namespace korvel::http {
namespace {

// Replacement works per byte: Ş and İ take two UTF-8 bytes each, hence two underscores each, and
// the exact name follows in filename*.
TEST(ContentDisposition, PlainNamesStayAsTheyAreOthersCannotBreakTheHeader) {
  struct Case {
    std::string name, want;
  } cases[] = {
      {"ORDER_1-WS-3-000123.pdf", "inline; filename=\"ORDER_1-WS-3-000123.pdf\""},
      {"ORDER_a\"b\\c.pdf", "inline; filename=\"ORDER_a_b_c.pdf\""},
      {"ORDER_x\r\nSet-Cookie: a=b.pdf", "inline; filename=\"ORDER_x__Set-Cookie: a=b.pdf\""},
      {std::string("ORDER_\0.pdf", 11), "inline; filename=\"ORDER__.pdf\""},
      {"ORDER_ŞİPARİŞ 1.pdf",
       "inline; filename=\"ORDER_____PAR____ 1.pdf\"; filename*=UTF-8''ORDER_%C5%9E%C4%B0PAR%C4%B0%C5%9E%201.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_disposition("inline", c.name), c.want) << c.name;
}

}  // namespace
}  // namespace korvel::http
