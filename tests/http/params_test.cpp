/*
 * Checks strict parsing of integer path variables and the JSON writer's form for empty lists.
 */
#include "http/params.h"

#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::http {
namespace {

// The whole text must be a number: one sign at most, no blanks, no trailing characters. Twenty
// nines exceed int64_t and give nullopt instead of a clamped value.
TEST(Params, PathIdsAreSignedDecimalIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  } cases[] = {
      {"42", 42},     {"+3", 3},   {"-1", -1},  {"0", 0},
      {"", std::nullopt},          {"+", std::nullopt},        {"-", std::nullopt},
      {"+-5", std::nullopt},       {"--5", std::nullopt},      {"12a", std::nullopt},
      {" 12", std::nullopt},       {"1.5", std::nullopt},      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int64(c.text), c.want) << '"' << c.text << '"';

  auto req = make_request("GET", "/api/users/17");
  // Filled by hand because no router runs here.
  req.ctx.path_vars = {{"id", "17"}};
  EXPECT_EQ(path_int64(req, "id"), 17);
  EXPECT_EQ(path_int64(req, "other"), std::nullopt);
}

TEST(JsonWriter, ListOrNullWritesNullForNoItems) {
  auto write = [](const std::vector<int>& items) {
    json::Writer w;
    w.list_or_null(items, [](json::Writer& w, int n) { w.integer(n); });
    // finish is called on an rvalue, so the writer is spent afterwards.
    return std::move(w).finish();
  };
  EXPECT_EQ(write({}), "null\n");
  EXPECT_EQ(write({1, 2}), "[1,2]\n");
}

}  // namespace
}  // namespace korvel::http
