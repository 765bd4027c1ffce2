// The gate in front of PostgreSQL statements: how many run at once, in
// which order the others go, and that a long statement stops holding
// others back.
#include "db/statement_gate.h"

#include "db/erp.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvel::db {
namespace {

using namespace std::chrono_literals;

// Waits (at most 2 s) until pred holds.
template <typename Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 400 && !pred(); ++i) std::this_thread::sleep_for(5ms);
  return pred();
}

TEST(StatementGate, LetsTheLimitRunAndTheNextWaitsForOneToLeave) {
  StatementGate gate(2, 10s);
  std::optional<StatementGate::Pass> a(gate.enter()), b(gate.enter());
  EXPECT_EQ(gate.counted(), 2u);
  std::atomic<bool> passed{false};
  std::thread third([&] {
    auto pass = gate.enter();
    passed = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(passed) << "a third runs while two do";
  a.reset();
  third.join();
  EXPECT_TRUE(passed);
  EXPECT_EQ(gate.counted(), 1u);
}

TEST(StatementGate, TheWaitingGoInTheOrderTheyCame) {
  StatementGate gate(1, 10s);
  std::optional<StatementGate::Pass> first(gate.enter());
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&, i] {
      auto pass = gate.enter();
      std::lock_guard lock(mutex);  // recorded while the pass is held
      order.push_back(i);
    });
    // Each one in line before the next arrives.
    ASSERT_TRUE(eventually([&] { return gate.waiting() == static_cast<size_t>(i + 1); }));
  }
  first.reset();
  for (auto& t : callers) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(gate.counted(), 0u);
}

TEST(StatementGate, AStatementRunningLongStopsCountingAndTheNextGoes) {
  StatementGate gate(1, 100ms);
  auto long_one = gate.enter();
  auto started = StatementGate::Clock::now();
  std::atomic<bool> passed{false};
  std::thread next([&] {
    auto pass = gate.enter();
    passed = true;
  });
  // Nobody leaves: the waiter goes once the first has run 100 ms.
  ASSERT_TRUE(eventually([&] { return passed.load(); }));
  EXPECT_GE(StatementGate::Clock::now() - started, 100ms);
  next.join();
  EXPECT_EQ(gate.counted(), 0u) << "the long one still runs but no longer counts";
}

TEST(StatementGate, WithoutALimitNothingWaits) {
  StatementGate gate(0, 50ms);
  std::vector<StatementGate::Pass> passes;
  for (int i = 0; i < 100; ++i) passes.push_back(gate.enter());
  EXPECT_EQ(gate.counted(), 0u);
}

// The gate belongs to the pools it is given: both PostgreSQL pools of the
// service share one, and a pool opened without it is never held back, so
// no gate of the process as a whole limits anything.
TEST(StatementGate, ThePoolsGivenAGateShareItAndOthersAreNotHeldBack) {
  KORVEL_REQUIRE_APP_DB();
  KORVEL_REQUIRE_ERP_DB();
  auto gate = std::make_shared<StatementGate>(1, 60s);
  auto app = PgPool::open(testing::env_or_empty("TEST_POSTGRES_CONN"), {2, 2}, gate);
  auto erp = open_erp(testing::env_or_empty("TEST_ERP_CONN"), Settings{}, gate);
  auto ungated = PgPool::open(testing::env_or_empty("TEST_POSTGRES_CONN"), {1, 1});
  auto running = [&] {
    return ungated->query("SELECT count(*) FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(30)'").rows.at(0).int64(0);
  };

  std::thread long_one([&] {
    try {
      app->query("SELECT pg_sleep(30)");
    } catch (const DbError&) {
      // cancelled below
    }
  });
  ASSERT_TRUE(eventually([&] { return running() == 1; }));
  EXPECT_EQ(gate->counted(), 1u);
  EXPECT_EQ(ungated->query("SELECT 1").rows.at(0).int64(0), 1);  // not held back
  // The stand-in's statement waits its turn at the same gate.
  std::thread erp_one([&] { erp->ping(); });
  EXPECT_TRUE(eventually([&] { return gate->waiting() == 1; }));
  ungated->query("SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(30)'");
  long_one.join();
  erp_one.join();
  EXPECT_EQ(gate->counted(), 0u);
  EXPECT_EQ(gate->waiting(), 0u);
}

}  // namespace
}  // namespace korvel::db
