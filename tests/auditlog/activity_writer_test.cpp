// The activity writer as the application owns it: its queue, its limits
// and its orderly stop, against the test database.
#include "auditlog/activity_log.h"
#include "support/capture_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::auditlog {
namespace {

// Every entry of a test carries the same target, made from the process id and the test name.
// Counting and deleting by that target leaves the rows of other tests alone.
struct ActivityWriterTest : ::testing::Test {
  std::string marker;
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    marker = "test-writer-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    // TearDown also runs when SetUp ended early for want of a database, so the pool may be null
    // here.
    if (testing::app_db())
      testing::app_db()->query("DELETE FROM mk_user_activity_log WHERE action_target = $1", {db::Param::str(marker)});
  }
  ActivityLog entry(std::string type) {
    ActivityLog e;
    e.ActionType = std::move(type);
    e.ActionCategory = "nav";
    e.ActionTarget = marker;
    return e;
  }
  // Counts rows in the database itself, not the writer's own figures, so it shows what was really
  // committed.
  int64_t stored() {
    return testing::app_db()
        ->query("SELECT count(*) FROM mk_user_activity_log WHERE action_target = $1", {db::Param::str(marker)})
        .rows.at(0)
        .int64(0);
  }
};

TEST_F(ActivityWriterTest, ShutdownWritesWhatIsQueuedAndThenRefuses) {
  testing::CaptureLog log;
  std::vector<std::string> observed;
  ActivityWriter writer(testing::app_db(), 1000);
  // The observer takes part in Write itself, before it is known whether the entry will be stored,
  // which is why dropped entries reach it as well.
  writer.SetObserverForTests([&](const ActivityLog& e) { observed.push_back(e.ActionType); });
  for (int i = 0; i < 5; ++i) writer.Write(entry("queued-" + std::to_string(i)));
  EXPECT_EQ(writer.Shutdown(std::chrono::seconds(10)), 0u);
  EXPECT_EQ(stored(), 5);

  // After the stop an entry is still observed, but dropped, not stored.
  writer.Write(entry("late"));
  // The late entry counts as dropped and leaves the depth at 0, so nothing sits in a queue that no
  // worker will empty. The observer has seen six entries, five stored and one refused.
  EXPECT_EQ(writer.Stats().dropped, 1u);
  EXPECT_EQ(writer.Stats().depth, 0u);
  EXPECT_EQ(observed.size(), 6u);
  EXPECT_EQ(stored(), 5);
  EXPECT_TRUE(log.has_err("🟢 auditlog Init called, buffer: 1000"));
  EXPECT_TRUE(log.has_err("🟢 auditlog worker STARTED"));
}

TEST_F(ActivityWriterTest, AFullQueueDropsAndNeverWaits) {
  // With a capacity of 0 each Write finds the queue full, so three calls give three drops without
  // depending on how fast the worker is.
  ActivityWriter writer(testing::app_db(), 0);  // no room at all
  for (int i = 0; i < 3; ++i) writer.Write(entry("dropped"));
  EXPECT_EQ(writer.Stats().dropped, 3u);
  EXPECT_EQ(writer.Shutdown(std::chrono::seconds(10)), 0u);
  EXPECT_EQ(stored(), 0);
}

TEST_F(ActivityWriterTest, TheDestructorWritesWhatIsQueued) {
  {
    ActivityWriter writer(testing::app_db(), 1000);
    writer.Write(entry("on-destruction"));
  }
  // The count is taken after the inner scope has ended, when the destructor has already run
  // without an explicit Shutdown.
  EXPECT_EQ(stored(), 1);
}

TEST(ActivityWriterWithoutPool, OnlyFeedsItsObserver) {
  testing::CaptureLog log;
  int observed = 0;
  // Without a pool no worker starts, and entries are neither queued nor counted as dropped.
  ActivityWriter writer(nullptr, 1000);
  writer.SetObserverForTests([&](const ActivityLog&) { ++observed; });
  writer.Write(ActivityLog{});
  // Write and Enqueue each reach the observer once, which gives the expected 2. The Write after
  // the observer is taken away adds nothing and must not fail.
  writer.Enqueue(http::RequestContext{}, ActivityLog{});
  writer.SetObserverForTests(nullptr);
  writer.Write(ActivityLog{});
  EXPECT_EQ(observed, 2);
  EXPECT_EQ(writer.Stats().depth, 0u);
  EXPECT_EQ(writer.Stats().dropped, 0u);
  // Nothing is queued, so even a wait of zero is enough to report 0.
  EXPECT_EQ(writer.Shutdown(std::chrono::milliseconds(0)), 0u);
  EXPECT_FALSE(log.has_err("auditlog worker STARTED"));
}

}  // namespace
}  // namespace korvel::auditlog
