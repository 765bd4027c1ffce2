/*
 * Exercises the activity log listing by calling its handler directly, with no socket, on rows
 * inserted straight into the table. The fixture writes 25 entries with predictable times, statuses
 * and names before each test and removes them afterwards. Requests built by get() are fenced to
 * the fixture's category, and the parsed JSON is compared with numbers that follow from the
 * inserted series. The last test needs no rows and checks the date parser and formatter on their
 * own.
 */
#include "auditlog/activity_log_query.h"
#include "auditlog/activity_log_handler.h"

#include "db/pg.h"
#include "base/json_reader.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::auditlog {
namespace {

// Every row of these tests carries this category, so the filters isolate
// them from entries that other tests write into the shared table.
const std::string kCategory = "idt_logq";

class ActivityLogQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    // Leftovers of a run that broke off would change every total.
    clear();
    // 25 entries on 2024-05-01 (UTC), one each hour from 00:00; the odd ones failed.
    pool().query(
        "INSERT INTO mk_user_activity_log (username, action_category, action_type, http_status, is_success, "
        "created_at, request_started_at, change_after) "
        "SELECT CASE WHEN g % 5 = 0 THEN 'IDT_Mixed_' || g ELSE 'idt_other' END, $1, 'route_access', 200 + g, "
        "g % 2 = 0, timestamptz '2024-05-01 00:00:00+00' + g * interval '1 hour' - interval '1 hour', "
        "CASE WHEN g = 1 THEN timestamptz '2024-05-01 00:00:00.5+00' END, "
        "CASE WHEN g = 1 THEN '{\"a\":\"<b>\"}'::jsonb END "
        "FROM generate_series(1, 25) g",
        {db::Param::str(kCategory)});
  }
  void TearDown() override {
    // TearDown also runs when SetUp skipped the test, and then there may be no pool to use.
    if (testing::app_db()) clear();
  }
  void clear() {
    pool().query("DELETE FROM mk_user_activity_log WHERE action_category = $1", {db::Param::str(kCategory)});
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // The query is appended to a parameter already in place, so it must be empty or begin with an
  // ampersand.
  http::Response get(const std::string& query) {
    auto req = http::make_request("GET", "/api/activity-logs?action_category=" + kCategory + query);
    http::Response res;
    testing::handle(AdminActivityLogsHandler, testing::deps(), req, res);
    return res;
  }
};

TEST_F(ActivityLogQueryTest, FiltersAndPaging) {
  // Unusable numbers and flags are ignored rather than refused: limit=abc is echoed as 0, and
  // limits of 0 or -1 return every row. A bare date_to covers its whole day, hence 24. 22:00 at
  // +02:00 is 20:00 UTC, leaving the entries of 20, 21, 22, 23 and 00 hours; %2B is needed because
  // a plain plus in a query reads as a space.
  struct Case {
    std::string query;
    size_t items;
    int64_t total;
    int64_t limit, page;  // as echoed
  } cases[] = {
      {"", 25, 25, 0, 0},
      {"&limit=10&page=3", 5, 25, 10, 3},
      {"&limit=500", 25, 25, 500, 0},
      {"&limit=-1", 25, 25, -1, 0},
      {"&limit=abc&page=x", 25, 25, 0, 0},
      {"&success=0", 13, 13, 0, 0},
      {"&success=true", 12, 12, 0, 0},
      {"&success=yes", 25, 25, 0, 0},
      {"&status_min=220&status_max=222", 3, 3, 0, 0},
      {"&status_min=abc", 25, 25, 0, 0},
      {"&username=mixed_1", 2, 2, 0, 0},  // case-insensitive, contains: 10 and 15
      {"&username=%20%20", 25, 25, 0, 0},
      {"&date_to=2024-04-30", 0, 0, 0, 0},
      {"&date_to=2024-05-01", 24, 24, 0, 0},  // the 25th entry is at 2024-05-02 00:00
      {"&date_from=2024-05-01T22:00:00%2B02:00", 5, 5, 0, 0},
      {"&date_from=2024-05-01T20:00:00Z", 5, 5, 0, 0},
      {"&role_code=sales", 0, 0, 0, 0},  // entries without a user never match a role
  };
  for (const auto& c : cases) {
    auto res = get(c.query);
    ASSERT_EQ(res.effective_status(), 200) << c.query << " " << res.body;
    auto doc = json::parse(res.body);
    const auto& obj = json::as_object(doc);
    EXPECT_EQ(obj.at("items").as_array().size(), c.items) << c.query;
    // The total counts the matches before paging: page 3 of 10 holds 5 items but still reports 25.
    EXPECT_EQ(obj.at("total").as_int64(), c.total) << c.query;
    EXPECT_EQ(obj.at("limit").as_int64(), c.limit) << c.query;
    EXPECT_EQ(obj.at("page").as_int64(), c.page) << c.query;
  }
}

TEST_F(ActivityLogQueryTest, PageSkipsRowsNewestFirst) {
  auto res = get("&limit=10&page=3");
  auto doc = json::parse(res.body);
  const auto& items = json::as_object(doc).at("items").as_array();
  ASSERT_EQ(items.size(), 5u);
  // Page 3 of 10 skips 20 rows: hours 4 down to 0 remain.
  EXPECT_EQ(items[0].as_object().at("created_at").as_string(), "2024-05-01T04:00:00Z");
  EXPECT_EQ(items[4].as_object().at("created_at").as_string(), "2024-05-01T00:00:00Z");
}

TEST_F(ActivityLogQueryTest, JsonFormOfARow) {
  // Status 201 belongs to the first entry alone, the only one with a start time and a change_after
  // value.
  auto res = get("&status_max=201");
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json");
  auto doc = json::parse(res.body);
  const auto& row = json::as_object(doc).at("items").as_array().at(0).as_object();
  EXPECT_EQ(row.at("request_started_at").as_string(), "2024-05-01T00:00:00.5Z");
  EXPECT_FALSE(row.contains("request_finished_at"));
  EXPECT_FALSE(row.contains("duration_ms"));
  EXPECT_EQ(row.at("http_status").as_int64(), 201);
  // The change is delivered as a string holding JSON text, not as a nested object; the space after
  // the colon comes from PostgreSQL's jsonb output. An absent change, as below, is an empty
  // string.
  EXPECT_EQ(row.at("change_after").as_string(), R"({"a": "<b>"})");
  EXPECT_EQ(row.at("change_before").as_string(), "");
  EXPECT_EQ(row.size(), 22u);  // 24 keys less the two absent ones
  // Looks at the raw body, since parsing turns the escapes back into angle brackets.
  EXPECT_NE(res.body.find(R"(\u003cb\u003e)"), std::string::npos);
}

TEST_F(ActivityLogQueryTest, UnreadableDates) {
  // A time needs an offset, and a date must exist in the calendar. With both parameters unreadable
  // the message names date_from, so that one is checked first.
  struct Case {
    std::string query, body;
  } cases[] = {
      {"&date_from=01.05.2024", "date_from format hatalı\n"},
      {"&date_from=2024-05-01T10:00:00", "date_from format hatalı\n"},
      {"&date_from=2024-02-30", "date_from format hatalı\n"},
      {"&date_to=yesterday&date_from=bad", "date_from format hatalı\n"},
      {"&date_to=2024-13-01", "date_to format hatalı\n"},
  };
  for (const auto& c : cases) {
    auto res = get(c.query);
    EXPECT_EQ(res.effective_status(), 400) << c.query;
    EXPECT_EQ(res.body, c.body) << c.query;
  }
}

TEST(ActivityLogDates, ParseAndFormat) {
  EXPECT_EQ(format_rfc3339(*parse_date_param("2024-05-01")), "2024-05-01T00:00:00Z");
  // Offsets are converted to UTC and trailing zeros of the fraction dropped: 10:20:30.250 at
  // +03:00 becomes 07:20:30.25Z. The next case crosses from the leap day into March.
  EXPECT_EQ(format_rfc3339(*parse_date_param("2024-05-01T10:20:30.250+03:00")), "2024-05-01T07:20:30.25Z");
  EXPECT_EQ(format_rfc3339(*parse_date_param("2024-02-29T23:59:59-01:00")), "2024-03-01T00:59:59Z");
  EXPECT_FALSE(parse_date_param("2023-02-29"));
  // The offset needs its colon; without it the result is empty, as for a day that does not exist.
  EXPECT_FALSE(parse_date_param("2024-05-01T10:20:30+0300"));
}

}  // namespace
}  // namespace korvel::auditlog
