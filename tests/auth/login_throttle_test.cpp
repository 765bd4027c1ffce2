// Failed-login limits per address and per name from one address, over a
// sliding window.
#include "auth/login_throttle.h"

#include <gtest/gtest.h>

namespace korvel::auth {
namespace {
using namespace std::chrono_literals;

TEST(LoginThrottle, CountsPerNameAndPerAddressWithinTheWindow) {
  LoginThrottle t({.max_per_address = 5, .max_per_user = 3, .window = 300s});
  auto t0 = LoginThrottle::Clock::now();
  for (int i = 0; i < 3; ++i) {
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
  EXPECT_EQ(t.limited(), 2u);
}

TEST(LoginThrottle, FailuresAgeOutOneByOne) {
  LoginThrottle t({.max_per_address = 100, .max_per_user = 2, .window = 60s});
  auto t0 = LoginThrottle::Clock::now();
  t.record_failure("a", "u", t0);
  t.record_failure("a", "u", t0 + 30s);
  EXPECT_TRUE(t.blocked("a", "u", t0 + 59s));
  EXPECT_FALSE(t.blocked("a", "u", t0 + 60s)) << "the first failure left the window";
  t.record_failure("a", "u", t0 + 61s);
  EXPECT_TRUE(t.blocked("a", "u", t0 + 61s));
}

TEST(LoginThrottle, SuccessClearsTheNameButNotTheAddress) {
  LoginThrottle t({.max_per_address = 4, .max_per_user = 2, .window = 300s});
  auto t0 = LoginThrottle::Clock::now();
  t.record_failure("a", "u", t0);
  t.record_failure("a", "v", t0);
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
  for (int i = 0; i < 5000; ++i) t.record_failure("addr" + std::to_string(i), std::string(1000, 'x'), t0 + 2s * i);
  // Old entries are swept; the latest ones still decide.
  EXPECT_LE(t.tracked(), 2u * 2 * 1024);
  EXPECT_FALSE(t.blocked("addr0", "x", t0 + 10000s));
  t.record_failure("addr4999", std::string(1000, 'x'), t0 + 9998s);
  t.record_failure("addr4999", std::string(1000, 'x'), t0 + 9998s);
  EXPECT_TRUE(t.blocked("addr4999", std::string(1000, 'x'), t0 + 9998s));
}

}  // namespace
}  // namespace korvel::auth
