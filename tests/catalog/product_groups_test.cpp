#include "catalog/product_groups.h"
#include "support/no_erp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace korvel::catalog {
namespace {

using namespace std::chrono_literals;

TEST(ProductGroupKey, ComparesAsTheJoinDid) {
  struct Case {
    const char* code;
    const char* key;
  } cases[] = {
      {"VR25Y-GML-002", "VR25Y-GML-002"},
      {"  vr25y-gml-002 ", "VR25Y-GML-002"},  // blanks at either end, lower case
      {"A B", "A B"},                         // inner blanks count
      {"\tA", "\tA"},                         // LTRIM/RTRIM drop blanks only
      {"   ", ""},
      {"", ""},
      {"çanta", "ÇANTA"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProductGroupKey(c.code), c.key) << '"' << c.code << '"';
}

// A cache over a counting read and a clock the test moves by hand. A read
// can be held at its start (hold) until the test lets it go (release).
struct Fixture {
  testing::NoErp erp;
  std::chrono::steady_clock::time_point now{};
  std::atomic<int> reads{0};
  std::atomic<bool> fail{false};
  std::mutex m;
  std::condition_variable cv;
  bool hold = false, holding = false;

  ProductGroupCache cache(std::chrono::seconds bound) {
    return ProductGroupCache(bound, [this] { return now; }, [this](db::ErpDb&) {
      {
        std::unique_lock lock(m);
        holding = true;
        cv.notify_all();
        cv.wait(lock, [this] { return !hold; });
        holding = false;
      }
      int n = ++reads;
      if (fail) throw db::DbError("read " + std::to_string(n) + " failed");
      return ProductGroupIndex{{"A", std::vector<ProductGroups>(static_cast<size_t>(n))}};
    });
  }
  void wait_until_holding() {
    std::unique_lock lock(m);
    cv.wait(lock, [this] { return holding; });
  }
  void release() {
    std::lock_guard lock(m);
    hold = false;
    cv.notify_all();
  }
};

TEST(ProductGroupCache, KeepsAReadForTheBoundFromItsStart) {
  Fixture f;
  auto cache = f.cache(10s);
  EXPECT_EQ(cache.Rows(), 0u);
  auto first = cache.Get(f.erp);
  f.now += 9s;
  EXPECT_EQ(cache.Get(f.erp), first);
  EXPECT_EQ(f.reads, 1);
  EXPECT_EQ(cache.Rows(), 1u);
  f.now += 1s;
  auto second = cache.Get(f.erp);
  EXPECT_NE(second, first);
  EXPECT_EQ(f.reads, 2);
  EXPECT_EQ(cache.Rows(), 2u);
}

TEST(ProductGroupCache, BoundZeroReadsEveryTime) {
  Fixture f;
  auto cache = f.cache(0s);
  cache.Get(f.erp);
  cache.Get(f.erp);
  EXPECT_EQ(f.reads, 2);
}

TEST(ProductGroupCache, AFailedReadKeepsNothing) {
  Fixture f;
  auto cache = f.cache(10s);
  auto kept = cache.Get(f.erp);
  f.now += 10s;
  f.fail = true;
  EXPECT_THROW(cache.Get(f.erp), db::DbError);  // the expired read is not answered instead
  EXPECT_THROW(cache.Get(f.erp), db::DbError);  // and the failure is not kept
  f.fail = false;
  auto fresh = cache.Get(f.erp);
  EXPECT_NE(fresh, kept);
  EXPECT_EQ(f.reads, 4);
}

// Callers arriving while a read is under way wait for it and share its
// result, or its failure; there is one read, not one per caller.
TEST(ProductGroupCache, CallersDuringAReadShareIt) {
  for (bool failing : {false, true}) {
    Fixture f;
    auto cache = f.cache(10s);
    f.fail = failing;
    f.hold = true;
    auto get = [&] {
      try {
        return std::string(cache.Get(f.erp) ? "ok" : "null");
      } catch (const db::DbError& e) {
        return std::string(e.what());
      }
    };
    auto leader = std::async(std::launch::async, get);
    f.wait_until_holding();
    auto follower = std::async(std::launch::async, get);
    EXPECT_EQ(follower.wait_for(200ms), std::future_status::timeout) << "a caller during a read must wait for it";
    f.release();
    std::string expected = failing ? "read 1 failed" : "ok";
    EXPECT_EQ(leader.get(), expected);
    EXPECT_EQ(follower.get(), expected);
    EXPECT_EQ(f.reads, 1) << failing;
  }
}

}  // namespace
}  // namespace korvel::catalog
