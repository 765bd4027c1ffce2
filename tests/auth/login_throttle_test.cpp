// Failed-login limits per address and per name from one address, over a
// sliding window.
#include "auth/login_throttle.h"

#include <gtest/gtest.h>

#include <map>

namespace korvel::auth {
namespace {
using namespace std::chrono_literals;

// Three failures for ayse reach the limit per name while the address stands at 3 of 5. One more
// each for mehmet and zeynep bring the address to 5, which then refuses names that never failed.
TEST(LoginThrottle, CountsPerNameAndPerAddressWithinTheWindow) {
  LoginThrottle t({.max_per_address = 5, .max_per_user = 3, .window = 300s});
  // Each call is handed its time, so the tests move through the window by adding to t0 and need no
  // sleep.
  auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 3; ++i) {
    // Asked before each failure is recorded, so it sees 0, 1 and 2 earlier failures, all below 3.
    // The check after the loop sees 3 and is refused.
    EXPECT_FALSE(t.blocked("10.0.0.1", "ayse", t0)) << i;
    t.record_failure("10.0.0.1", "ayse", t0);
  }
  EXPECT_TRUE(t.blocked("10.0.0.1", "ayse", t0));
  EXPECT_TRUE(t.blocked("10.0.0.1", " AYSE ", t0)) << "the name is matched trimmed and without case";
  EXPECT_FALSE(t.blocked("10.0.0.2", "ayse", t0)) << "another address has its own count";
  EXPECT_FALSE(t.blocked("10.0.0.1", "mehmet", t0)) << "another name from the address is not refused yet";

  t.record_failure("10.0.0.1", "mehmet", t0);
  t.record_failure("10.0.0.1", "zeynep", t0);
  EXPECT_TRUE(t.blocked("10.0.0.1", "anyone", t0)) << "five failures from the address refuse every name";
  // A failure exactly as old as the window no longer counts, so 300 seconds is already enough.
  EXPECT_FALSE(t.blocked("10.0.0.1", "anyone", t0 + 300s)) << "the window has passed";
  EXPECT_FALSE(t.blocked("10.0.0.1", "ayse", t0 + 300s));
}

TEST(LoginThrottle, CountsTheLoginsItRefuses) {
  LoginThrottle t({.max_per_address = 5, .max_per_user = 1, .window = 300s});
  auto t0 = LoginThrottle::Clock::now();
  EXPECT_FALSE(t.blocked("10.0.0.1", "ayse", t0));
  t.record_failure("10.0.0.1", "ayse", t0);
  EXPECT_EQ(t.limited(), 0u) << "a failure is no refusal";
  EXPECT_TRUE(t.blocked("10.0.0.1", "ayse", t0));
  EXPECT_TRUE(t.blocked("10.0.0.1", "ayse", t0));
  EXPECT_FALSE(t.blocked("10.0.0.1", "mehmet", t0));
  // Only calls to blocked that return true are counted: the two for ayse, not the allowed one for
  // mehmet.
  EXPECT_EQ(t.limited(), 2u);
}

TEST(LoginThrottle, FailuresAgeOutOneByOne) {
  LoginThrottle t({.max_per_address = 100, .max_per_user = 2, .window = 60s});
  auto t0 = LoginThrottle::Clock::now();
  t.record_failure("a", "u", t0);
  t.record_failure("a", "u", t0 + 30s);
  // At 59 seconds the failures from 0 and 30 are both inside the window, which makes 2 of 2. At 60
  // the first has left and one remains.
  EXPECT_TRUE(t.blocked("a", "u", t0 + 59s));
  EXPECT_FALSE(t.blocked("a", "u", t0 + 60s)) << "the first failure left the window";
  // Together with the failure from 30 seconds this makes two again, so the window slides and does
  // not restart from zero.
  t.record_failure("a", "u", t0 + 61s);
  EXPECT_TRUE(t.blocked("a", "u", t0 + 61s));
}

TEST(LoginThrottle, SuccessClearsTheNameButNotTheAddress) {
  LoginThrottle t({.max_per_address = 4, .max_per_user = 2, .window = 300s});
  auto t0 = LoginThrottle::Clock::now();
  t.record_failure("a", "u", t0);
  t.record_failure("a", "v", t0);
  // Now u has 2 failures and the address 3 of 4. Clearing u leaves the address at 3, so u may try
  // again until the failure of w makes it 4.
  t.record_failure("a", "u", t0);
  EXPECT_TRUE(t.blocked("a", "u", t0));
  t.record_success("a", "u");
  EXPECT_FALSE(t.blocked("a", "u", t0));
  t.record_failure("a", "w", t0);
  EXPECT_TRUE(t.blocked("a", "u", t0)) << "the address's four failures still count";
}

TEST(LoginThrottle, ManyAddressesDoNotPileUp) {
  LoginThrottle t({.max_per_address = 3, .max_per_user = 3, .window = 1s});
  auto t0 = LoginThrottle::Clock::now();
  // The failures are two seconds apart and the window is one second, so each has expired when the
  // next arrives. Without sweeping, an address and a name entry for each of the 5000 would leave
  // 10000 tracked.
  for (int i = 0; i < 5000; ++i) t.record_failure("addr" + std::to_string(i), std::string(1000, 'x'), t0 + 2s * i);
  // Old entries are swept; the latest ones still decide.
  EXPECT_LE(t.tracked(), 2u * 2 * 1024);
  EXPECT_FALSE(t.blocked("addr0", "x", t0 + 10000s));
  // The loop's last failure for this address was also at 9998 seconds, so these two bring it to
  // the limit of 3. Sweeping must not have removed that one.
  t.record_failure("addr4999", std::string(1000, 'x'), t0 + 9998s);
  t.record_failure("addr4999", std::string(1000, 'x'), t0 + 9998s);
  EXPECT_TRUE(t.blocked("addr4999", std::string(1000, 'x'), t0 + 9998s));
}

}  // namespace
}  // namespace korvel::auth

namespace korvel::auth {
namespace {
using namespace std::chrono_literals;

// With sharing, the counts every instance wrote decide once read; until a
// round has read them, and whenever one fails, the instance's own counts do.
TEST(LoginThrottleShared, AddsTheOtherInstancesAndFallsBackToItsOwn) {
  LoginThrottle t({.max_per_address = 5, .max_per_user = 3, .window = 300s, .shared = true});
  auto t0 = LoginThrottle::Clock::now();
  t.record_failure("10.0.0.1", "ayse", t0);
  LoginThrottle::SharedCounts others;
  others.by_address["10.0.0.1"] = 3;  // the round's read holds this instance's failure too
  // The key is built from the name in capitals while the failure was recorded in lower case, so
  // both must come to the same key.
  others.by_user[LoginThrottle::user_key("10.0.0.1", "AYSE")] = 3;
  EXPECT_TRUE(t.begin_round().rows.size() == 1);
  // The counts replace the failure just handed out and are not added to it, because the read
  // already includes it.
  t.end_round(others);
  EXPECT_TRUE(t.blocked("10.0.0.1", "ayse", t0)) << "three for the name across instances";
  EXPECT_FALSE(t.blocked("10.0.0.1", "mehmet", t0));
  t.record_failure("10.0.0.1", "mehmet", t0);
  t.record_failure("10.0.0.1", "zeynep", t0);
  // The read gave 3 for the address and two local failures came after it, which makes 5.
  EXPECT_TRUE(t.blocked("10.0.0.1", "anyone", t0)) << "unshared failures count before the next round";

  t.begin_round();
  // An empty optional reports a failed round, and the counts read earlier stop applying. Locally
  // ayse has one failure and the address three, both under their limits.
  t.end_round(std::nullopt);
  EXPECT_FALSE(t.blocked("10.0.0.1", "ayse", t0)) << "database away: the own count of one decides";
  t.record_failure("10.0.0.1", "ayse", t0);
  t.record_failure("10.0.0.1", "ayse", t0);
  EXPECT_TRUE(t.blocked("10.0.0.1", "ayse", t0)) << "and still limits";
}

// A failed round loses nothing: its failures go out with the next one, and
// a successful login in between marks those of its name as cleared.
TEST(LoginThrottleShared, BatchesSurviveAFailedRoundAndCarryClears) {
  LoginThrottle t({.max_per_address = 30, .max_per_user = 10, .window = 300s, .shared = true});
  for (int i = 0; i < 3; ++i) t.record_failure("a", " Ayse ", LoginThrottle::Clock::now());
  t.record_failure("a", "veli", LoginThrottle::Clock::now());
  auto first = t.begin_round();
  // Failures are grouped by name: three for ayse in one row, one for veli in another.
  ASSERT_EQ(first.rows.size(), 2u);
  // This login succeeds while the first batch is still out. When that round fails, the three older
  // failures come back marked as cleared, but the one recorded next is newer than the login and
  // must stay unmarked.
  t.record_success("a", "ayse");
  t.record_failure("a", "ayse", LoginThrottle::Clock::now());
  t.end_round(std::nullopt);

  auto second = t.begin_round();
  std::map<std::pair<std::string, bool>, size_t> rows;
  for (const auto& r : second.rows) {
    EXPECT_EQ(r.address, "a");
    // Summed, because the test fixes the totals per name and mark and not how many rows carry
    // them.
    rows[{r.username, r.name_cleared}] += r.failures;
  }
  std::map<std::pair<std::string, bool>, size_t> want{
      {{"ayse", true}, 3}, {{"ayse", false}, 1}, {{"veli", false}, 1}};
  EXPECT_EQ(rows, want);
  ASSERT_EQ(second.clears.size(), 1u);
  EXPECT_EQ(second.clears[0].username, "ayse");
  // An empty set of counts is a successful round that found nothing, unlike the empty optional
  // above, so the batch is let go.
  t.end_round(LoginThrottle::SharedCounts{});
  EXPECT_TRUE(t.begin_round().empty()) << "a written round is not written again";
}

TEST(LoginThrottleShared, NothingIsKeptWithoutSharing) {
  LoginThrottle t({.max_per_address = 30, .max_per_user = 10, .window = 300s});
  t.record_failure("a", "u", LoginThrottle::Clock::now());
  t.record_success("a", "u");
  // Without sharing no round would ever collect the failure and the clear, so neither may be kept
  // for one.
  EXPECT_TRUE(t.begin_round().empty());
}

}  // namespace
}  // namespace korvel::auth
