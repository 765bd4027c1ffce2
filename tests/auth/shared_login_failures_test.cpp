// Two instances' failed-login limits over one application database.
#include "auth/shared_login_failures.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::auth {
namespace {
using namespace std::chrono_literals;

// Stands for several service instances by pairing separate throttles with one database. They share
// no memory, so what one learns of another has passed through the table. The rows of the test
// address range are deleted before and after each test, since a leftover row would change the
// counts.
class SharedLoginFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = testing::app_db();
    if (!pool_) GTEST_SKIP() << "TEST_POSTGRES_CONN not set";
    pool_->query("DELETE FROM mk_login_failures WHERE address LIKE '198.51.100.%'");
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is no pool.
    if (pool_) pool_->query("DELETE FROM mk_login_failures WHERE address LIKE '198.51.100.%'");
  }
  // An instance whose rounds run only when the test says (the period is
  // longer than any test).
  struct Instance {
    std::shared_ptr<LoginThrottle> throttle;
    std::unique_ptr<SharedLoginFailures> shared;
  };
  // Builds a throttle with sharing on and the object that runs its rounds. Both instances of a
  // test must get the same limits, or equal counts would decide differently.
  Instance instance(size_t per_address, size_t per_user) {
    Instance i;
    i.throttle = std::make_shared<LoginThrottle>(LoginThrottle::Options{
        .max_per_address = per_address, .max_per_user = per_user, .window = 300s, .shared = true});
    i.shared = std::make_unique<SharedLoginFailures>(i.throttle, pool_, std::chrono::hours(1));
    return i;
  }
  std::shared_ptr<db::PgPool> pool_;
};

TEST_F(SharedLoginFailuresTest, FailuresOnEitherInstanceCountOnBoth) {
  auto a = instance(30, 3), b = instance(30, 3);
  const char* ip = "198.51.100.1";
  a.throttle->record_failure(ip, "ayse");
  b.throttle->record_failure(ip, "Ayse");
  ASSERT_TRUE(a.shared->sync());
  ASSERT_TRUE(b.shared->sync());
  // The first round of a ran before b had written anything, so a needs a second one to read b's
  // failure. Both then count two.
  ASSERT_TRUE(a.shared->sync());
  EXPECT_FALSE(b.throttle->blocked(ip, "ayse")) << "two of three";
  a.throttle->record_failure(ip, "ayse");
  // Two failures from the last read and one not yet written make three on a. Until a writes and b
  // reads again, b still counts two.
  EXPECT_TRUE(a.throttle->blocked(ip, "ayse")) << "its own newest failure counts before it is written";
  EXPECT_FALSE(b.throttle->blocked(ip, "ayse")) << "the other sees it one round later";
  ASSERT_TRUE(a.shared->sync());
  ASSERT_TRUE(b.shared->sync());
  EXPECT_TRUE(b.throttle->blocked(ip, "ayse"));
  EXPECT_FALSE(b.throttle->blocked("198.51.100.2", "ayse")) << "another address counts apart";
  // One row per name, address and round, not per attempt.
  EXPECT_EQ(pool_->query("SELECT count(*) FROM mk_login_failures WHERE address = $1", {db::Param::str(ip)})
                .rows[0].int64(0), 3);
}

// A successful login clears the name's failures on every instance, but not
// the address's.
TEST_F(SharedLoginFailuresTest, SuccessClearsTheNameEverywhere) {
  auto a = instance(5, 3), b = instance(5, 3);
  const char* ip = "198.51.100.3";
  b.throttle->record_failure(ip, "ayse");
  b.throttle->record_failure(ip, "ayse");
  a.throttle->record_failure(ip, "ayse");
  a.throttle->record_failure(ip, "veli");
  // The order matters: b writes its two failures, a writes its own and reads them all, and only
  // b's second round brings a's failures to b. That makes three for ayse on b.
  ASSERT_TRUE(b.shared->sync());
  ASSERT_TRUE(a.shared->sync());
  ASSERT_TRUE(b.shared->sync());
  EXPECT_TRUE(b.throttle->blocked(ip, "ayse"));

  a.throttle->record_success(ip, "ayse");
  // The clear takes effect locally before any round. It reaches b only once a has written it and b
  // has read after that.
  EXPECT_FALSE(a.throttle->blocked(ip, "ayse"));
  ASSERT_TRUE(a.shared->sync());
  ASSERT_TRUE(b.shared->sync());
  EXPECT_FALSE(b.throttle->blocked(ip, "ayse")) << "the other instance's failures of the name are cleared too";
  // The address had two failures from b and two from a. Clearing ayse did not lower those four, so
  // this one makes five and refuses any name.
  b.throttle->record_failure(ip, "zeynep");
  EXPECT_TRUE(b.throttle->blocked(ip, "anyone")) << "the address still has its five failures";
}

// Rows older than the window go with the next round that writes.
TEST_F(SharedLoginFailuresTest, OldRowsAreRemoved) {
  auto a = instance(30, 10);
  // The row is one second older than the 300 second window and belongs to neither the instance nor
  // the address used below, so its removal cannot depend on who wrote it.
  pool_->query("INSERT INTO mk_login_failures (instance_id, address, username, failures, failed_at) "
               "VALUES ('gone', '198.51.100.4', 'x', 9, now() - interval '301 seconds')");
  // Gives the round something to write, as removal goes with a writing round.
  a.throttle->record_failure("198.51.100.5", "y");
  ASSERT_TRUE(a.shared->sync());
  EXPECT_TRUE(pool_->query("SELECT 1 FROM mk_login_failures WHERE address = '198.51.100.4'").empty());
  EXPECT_FALSE(a.throttle->blocked("198.51.100.4", "x"));
}

}  // namespace
}  // namespace korvel::auth
