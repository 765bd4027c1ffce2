#include "db/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace korvel::db {
namespace {

struct FakeConn {
  static inline std::atomic<int> alive{0};
  bool ok = true;
  FakeConn() { ++alive; }
  ~FakeConn() { --alive; }
  bool healthy() const { return ok; }
};

PoolOptions options(int open, int idle) {
  PoolOptions o;
  o.max_open = open;
  o.max_idle = idle;
  o.max_wait = std::chrono::milliseconds(100);
  return o;
}

TEST(Pool, ReusesIdleConnectionsAndClosesBeyondTheIdleLimit) {
  int created = 0;
  Pool<FakeConn> pool([&] { ++created; return std::make_unique<FakeConn>(); }, options(10, 1));
  {
    auto a = pool.acquire();
    auto b = pool.acquire();
  }  // one goes back to idle, the other is closed
  EXPECT_EQ(FakeConn::alive, 1);
  { auto c = pool.acquire(); }
  EXPECT_EQ(created, 2);
}

TEST(Pool, BrokenOrUnhealthyConnectionsAreNotReused) {
  int created = 0;
  Pool<FakeConn> pool([&] { ++created; return std::make_unique<FakeConn>(); }, options(10, 5));
  {
    auto a = pool.acquire();
    a.mark_broken();
  }
  {
    auto b = pool.acquire();
    b->ok = false;
  }
  { auto c = pool.acquire(); }
  EXPECT_EQ(created, 3);
  EXPECT_EQ(pool.open_connections(), 1);
}

TEST(Pool, WaitsForAFreeConnectionThenGivesUp) {
  Pool<FakeConn> pool([] { return std::make_unique<FakeConn>(); }, options(1, 1));
  auto held = pool.acquire();
  EXPECT_THROW(pool.acquire(), DbError);
  std::thread releaser([lease = std::move(held)]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  EXPECT_NO_THROW(pool.acquire());
  releaser.join();
}

TEST(Pool, FailedConnectFreesItsPlace) {
  bool fail = true;
  Pool<FakeConn> pool([&]() -> std::unique_ptr<FakeConn> {
    if (fail) throw DbError("refused");
    return std::make_unique<FakeConn>();
  }, options(1, 1));
  EXPECT_THROW(pool.acquire(), DbError);
  fail = false;
  EXPECT_NO_THROW(pool.acquire());
}

}  // namespace
}  // namespace korvel::db
