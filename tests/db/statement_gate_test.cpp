// The gate in front of PostgreSQL statements: how many run at once, in
// which order the others go, and that a long statement stops holding
// others back.
#include "db/statement_gate.h"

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

}  // namespace
}  // namespace korvel::db
