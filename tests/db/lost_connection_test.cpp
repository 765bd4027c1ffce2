// Pooled connections whose server session has ended (a database restart,
// pg_terminate_backend) must not fail the next request.
#include "db/erp.h"
#include "db/pg.h"
#include "db/pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvel::db {
namespace {

// Stands in for a database connection; clearing ok makes it report itself as broken.
struct FlakyConn {
  bool ok = true;
  bool healthy() const { return ok; }
};

TEST(Pool, RunsAReadOnceMoreOnANewConnectionWhenItsConnectionIsLost) {
  struct Case {
    std::string name;
    std::vector<std::string> failures;  // per attempt: "" succeeds, "lost", "lost-08" (state only) or "error"
    bool succeeds;
    int attempts;
  } cases[] = {
      {"lost connection: retried on a new one", {"lost", ""}, true, 2},
      {"connection exception state: retried", {"lost-08", ""}, true, 2},
      {"statement error: not retried", {"error"}, false, 1},
      {"lost twice: the second failure is the answer", {"lost", "lost"}, false, 2},
  };
  // The warm connection is made before the count is reset, so the first attempt reuses it and adds
  // nothing. Two attempts therefore mean one new connection.
  for (const auto& c : cases) {
    int created = 0;
    PoolOptions o;
    o.max_open = 2;
    o.max_idle = 2;
    Pool<FlakyConn> pool([&] { ++created; return std::make_unique<FlakyConn>(); }, o);
    { auto warm = pool.acquire(); }  // one idle connection, as after earlier requests
    created = 0;
    int attempts = 0;
    bool ok = false;
    try {
      pool.run_retrying_lost_connection([&](Pool<FlakyConn>::Lease& lease) {
        // An attempt beyond the listed ones makes at() throw out_of_range, which the catch for
        // DbError lets through, so a retry too many fails the test.
        const std::string& f = c.failures.at(attempts++);
        if (f == "lost") lease->ok = false;
        if (f == "lost") throw DbError("server closed the connection unexpectedly");
        // The connection still reports itself healthy here, so the SQLSTATE class 08 is the only
        // sign of the loss.
        if (f == "lost-08") throw DbError("Communication link failure", "08S01");
        if (f == "error") throw DbError("syntax error", "42601");
        return 1;
      });
      ok = true;
    } catch (const DbError&) {
    }
    EXPECT_EQ(ok, c.succeeds) << c.name;
    EXPECT_EQ(attempts, c.attempts) << c.name;
    // The retry never takes another idle connection, which may be as dead.
    EXPECT_EQ(created, c.attempts - 1) << c.name;
  }
}

// An idle limit of 0 counts as not set: with 8 open it gives 8, while 10 is kept beside the
// default of 30.
TEST(AppPoolOptions, IdleLimitFollowsOpenLimitUnlessSet) {
  struct Case {
    const char *open, *idle;
    int want_open, want_idle;
  } cases[] = {{nullptr, nullptr, 30, 30}, {"64", nullptr, 64, 64}, {nullptr, "10", 30, 10}, {"8", "0", 8, 8}};
  for (const auto& c : cases) {
    c.open ? setenv("POSTGRES_MAX_OPEN_CONNS", c.open, 1) : unsetenv("POSTGRES_MAX_OPEN_CONNS");
    c.idle ? setenv("POSTGRES_MAX_IDLE_CONNS", c.idle, 1) : unsetenv("POSTGRES_MAX_IDLE_CONNS");
    auto o = app_pool_options(Settings::from_env());
    EXPECT_EQ(o.max_open, c.want_open);
    EXPECT_EQ(o.max_idle, c.want_idle);
  }
  // The environment belongs to the whole process, so values left here would reach later tests.
  unsetenv("POSTGRES_MAX_OPEN_CONNS");
  unsetenv("POSTGRES_MAX_IDLE_CONNS");
}

// Ends every server session of the test's own pools, as a restart does,
// and waits until they are gone.
void terminate_sessions(const std::string& application_name) {
  // A connection of its own, outside the pools under test, so the query does not end its own
  // session.
  auto admin = PgPool::open(testing::env_or_empty("TEST_PG_ADMIN_CONN"), PoolOptions{1, 0});
  auto rs = admin->query(
      "SELECT count(*) FROM (SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity "
      "WHERE application_name = $1) t",
      {Param::str(application_name)});
  // The count is of sessions found under the name. Zero would mean that nothing was ended and the
  // reads afterwards prove nothing.
  ASSERT_GT(rs.rows.at(0).int64(0), 0);
}

// Skipping in SetUp keeps the test body from running at all.
struct LostSessions : ::testing::Test {
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    KORVEL_REQUIRE_ERP_DB();
    if (testing::env_or_empty("TEST_PG_ADMIN_CONN").empty()) GTEST_SKIP() << "TEST_PG_ADMIN_CONN not set";
  }
};

TEST_F(LostSessions, NextReadSucceedsAfterTheServerEndedThePooledSessions) {
  // The process id keeps runs side by side from ending each other's sessions.
  const std::string name = "korvel-lost-" + std::to_string(::getpid());
  auto app = PgPool::open(testing::env_or_empty("TEST_POSTGRES_CONN") + " application_name=" + name,
                          PoolOptions{4, 4});
  std::string erp_url = testing::env_or_empty("TEST_ERP_CONN");
  // The ERP connection is given as a URL, so the name goes in as a query parameter, after ? or &
  // as needed.
  erp_url += (erp_url.find('?') == std::string::npos ? "?" : "&") + std::string("application_name=") + name;
  auto erp = open_erp(erp_url);
  const auto& stmt = erp_statement("order_exists");

  // The second round ends the sessions opened while recovering from the first, so recovery has to
  // work more than once.
  for (int round = 0; round < 2; ++round) {
    {
      // Several sessions at once, so that more than one idle one is dead.
      auto a = app->acquire();
      // Holding both leases at once forces two sessions; one after the other could share a single
      // one.
      auto b = app->acquire();
      a->exec("SELECT 1");
      b->exec("SELECT 1");
    }
    erp->query(stmt, {Param::str("00000000-0000-0000-0000-000000000000")});
    terminate_sessions(name);
    EXPECT_NO_THROW(app->query("SELECT 1")) << "round " << round;
    // A second read, because the first may have replaced only one of the two dead connections.
    EXPECT_NO_THROW(app->query("SELECT 1")) << "round " << round;
    EXPECT_NO_THROW(erp->query(stmt, {Param::str("00000000-0000-0000-0000-000000000000")})) << "round " << round;
  }
}

}  // namespace
}  // namespace korvel::db
