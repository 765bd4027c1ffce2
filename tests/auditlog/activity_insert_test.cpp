/*
 * Checks activity entries on their way to the table: the UUID text made from a numeric user id,
 * the repair of invalid text in Write, and the rows that InsertEntries stores for empty, filled
 * and unstorable entries. The first two tests need no database. The others call InsertEntries
 * directly, without a writer or its queue, and put a marker in action_target by which they find
 * their rows and TearDown deletes them.
 */
#include "auditlog/activity_log.h"
#include "support/capture_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace korvel::auditlog {
namespace {

// Zero and negative ids have no UUID and give an empty string. For a positive id the result must
// depend on the id alone, so that entries of one user carry the same value.
TEST(IntUserIDToUUID, ShapeAndStability) {
  EXPECT_EQ(IntUserIDToUUID(0), "");
  EXPECT_EQ(IntUserIDToUUID(-5), "");
  std::string a = IntUserIDToUUID(42);
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << a;
  EXPECT_EQ(a, IntUserIDToUUID(42));
  EXPECT_NE(a, IntUserIDToUUID(43));
}

TEST(ActivityWrite, TextsAreMadeStorableBeforeQueueing) {
  std::vector<ActivityLog> seen;
  ActivityWriter writer(nullptr, 1000);
  // The observer stands in for the table, as the writer has no pool. The test reads seen straight
  // after Write, so the observer must have run by the time Write returns.
  writer.SetObserverForTests([&](const ActivityLog& e) { seen.push_back(e); });
  ActivityLog e;
  e.UserAgent = "agent \xff";
  // The explicit length keeps the zero byte and the y after it: 6 + 1 + 1 = 8. Built from the bare
  // literal, the string would end at "/api/x". PostgreSQL text cannot hold a zero byte.
  e.ActionTarget = std::string("/api/x\0y", 8);
  // The first two bytes of a three-byte UTF-8 sequence whose last byte is absent. Each bad byte is
  // replaced by itself, so two replacement characters are expected, as for the overlong pair in
  // ChangeAfter.
  e.Description = "GET /api/\xE2\x82";
  e.Username = "ayşe";
  e.ChangeAfter = "{\"a\":\"\xC0\xAF\"}";
  writer.Write(e);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].UserAgent, "agent \uFFFD");
  EXPECT_EQ(seen[0].ActionTarget, "/api/x\uFFFDy");
  EXPECT_EQ(seen[0].Description, "GET /api/\uFFFD\uFFFD");
  EXPECT_EQ(seen[0].Username, "ayşe");
  EXPECT_EQ(*seen[0].ChangeAfter, "{\"a\":\"\uFFFD\uFFFD\"}");
}

struct ActivityInsertTest : ::testing::Test {
  std::string marker;
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    marker = "test-activity-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    // TearDown also runs after SetUp has skipped the test, when there may be no database.
    if (testing::app_db())
      testing::app_db()->query("DELETE FROM mk_user_activity_log WHERE action_target = $1", {db::Param::str(marker)});
  }
  // The tests address columns by their position in this list, starting at 0, so a new column
  // belongs at the end. With no row, at(0) throws and ends the test.
  db::Row stored() {
    auto rs = testing::app_db()->query(
        "SELECT dfusr_id, username, role_code, request_started_at, duration_ms, http_status, target_dfusr_id, "
        "target_username, change_before::text, change_after::text, user_id::text, description "
        "FROM mk_user_activity_log WHERE action_target = $1",
        {db::Param::str(marker)});
    EXPECT_EQ(rs.rows.size(), 1u);
    return rs.rows.at(0);
  }
};

TEST_F(ActivityInsertTest, EmptyValuesBecomeNull) {
  testing::CaptureLog log;
  ActivityLog e;
  e.ActionType = "route_access";
  e.ActionCategory = "nav";
  e.ActionTarget = marker;
  InsertEntries(*testing::app_db(), {e});
  auto row = stored();
  // The two columns left out are role_code (2), which becomes "public" when empty, and description
  // (11), which stays an empty string.
  for (size_t col : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10}) EXPECT_TRUE(row.is_null(col)) << "column " << col;
  EXPECT_EQ(row.text(2), "public");
  EXPECT_EQ(row.text(11), "");  // text without a NULL rule is stored as it is
  EXPECT_TRUE(log.has_err("🧾 auditlog INSERT | actor_dfusr=<nil> actor_user=<nil> role=public nav " + marker +
                          " target=<nil>"));
}

TEST_F(ActivityInsertTest, FilledValuesAreStored) {
  ActivityLog e;
  e.UserID = IntUserIDToUUID(1000001);
  e.DfUsrID = 1000001;
  e.Username = "ayse";
  e.RoleCode = "sales";
  e.ActionType = "role_change";
  e.ActionCategory = "user_admin";
  e.ActionTarget = marker;
  e.RequestStartedAt = std::chrono::system_clock::now();
  e.DurationMs = 12;
  e.HttpStatus = 200;
  e.TargetDfUsrID = 7;
  e.TargetUsername = "mehmet";
  e.ChangeBefore = R"({"roles":["sales"]})";
  e.ChangeAfter = R"({"roles":["admin","sales"]})";
  InsertEntries(*testing::app_db(), {e});
  auto row = stored();
  EXPECT_EQ(row.int64(0), 1000001);
  EXPECT_EQ(row.text(2), "sales");
  EXPECT_FALSE(row.is_null(3));
  EXPECT_EQ(row.int64(4), 12);
  EXPECT_EQ(row.int64(6), 7);
  // The space after the colon comes from jsonb, which stores the parsed value and prints it in its
  // own form, not the text that was sent.
  EXPECT_EQ(row.text(8), R"({"roles": ["sales"]})");
  EXPECT_EQ(row.text(10), IntUserIDToUUID(1000001));
}

// The bad entry sits between two good ones, so the test covers both an entry before the refusal
// and one after it.
TEST_F(ActivityInsertTest, BatchLosesOnlyTheEntryThatCannotBeStored) {
  testing::CaptureLog log;
  std::vector<ActivityLog> batch(3);
  for (size_t i = 0; i < batch.size(); ++i) {
    batch[i].ActionType = "batch-" + std::to_string(i);
    batch[i].ActionCategory = "nav";
    batch[i].ActionTarget = marker;
  }
  batch[1].ChangeBefore = "{not json";  // refused by the jsonb column
  InsertEntries(*testing::app_db(), batch);
  auto rs = testing::app_db()->query(
      "SELECT action_type FROM mk_user_activity_log WHERE action_target = $1 ORDER BY action_type",
      {db::Param::str(marker)});
  ASSERT_EQ(rs.rows.size(), 2u);
  EXPECT_EQ(rs.rows[0].text(0), "batch-0");
  EXPECT_EQ(rs.rows[1].text(0), "batch-2");
  EXPECT_TRUE(log.has_err("❌ auditlog insert error: "));
}

// A single entry is a burst of one: tried once, and its loss logged once.
TEST_F(ActivityInsertTest, ASingleEntryThatCannotBeStoredIsLoggedOnce) {
  testing::CaptureLog log;
  ActivityLog e;
  e.ActionType = "single";
  e.ActionTarget = marker;
  e.ChangeAfter = "{not json";
  InsertEntries(*testing::app_db(), {e});
  auto rs = testing::app_db()->query("SELECT 1 FROM mk_user_activity_log WHERE action_target = $1",
                                     {db::Param::str(marker)});
  EXPECT_TRUE(rs.rows.empty());
  // The lines are counted because has_err would also be satisfied by a loss that was logged twice.
  auto lines = log.err();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("❌ auditlog insert error: ") != std::string::npos; }),
            1);
}

}  // namespace
}  // namespace korvel::auditlog
