#include "finance/customer_list_cache.h"

#include "base/json_reader.h"
#include "base/metrics.h"
#include "support/no_erp.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

namespace korvel::finance {
namespace {

using namespace std::chrono_literals;

authz::CallerMarkets scope(std::vector<std::string> codes) { return {false, std::move(codes)}; }

// A cache over a counting read whose one customer is named after the
// scope's condition and the read's number, and a clock the test moves by
// hand. A read can be held at its start (hold) until the test lets it go.
struct Fixture {
  testing::NoErp erp;
  std::chrono::steady_clock::time_point now{};
  std::atomic<int> reads{0};
  std::atomic<bool> fail{false};
  std::mutex m;
  std::condition_variable cv;
  bool hold = false, holding = false;

  CustomerListCache cache(std::chrono::seconds bound) {
    return CustomerListCache(bound, [this] { return now; }, [this](db::ErpDb&, const authz::CallerMarkets& markets) {
      {
        std::unique_lock lock(m);
        holding = true;
        cv.notify_all();
        cv.wait(lock, [this] { return !hold; });
        holding = false;
      }
      int n = ++reads;
      if (fail) throw db::DbError("read " + std::to_string(n) + " failed");
      return std::vector<CustomerList>{{3, "K", CustomerListCondition(markets) + " #" + std::to_string(n)}};
    });
  }
  // The name of the one customer the cache answers for markets.
  std::string name(CustomerListCache& cache, const authz::CallerMarkets& markets) {
    auto answer = cache.Get(erp, markets);
    EXPECT_EQ(answer->count, 1u);
    return std::string(json::parse(answer->body).at(0).at("Cari_Ad").as_string());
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

TEST(CustomerListCache, AnswersAsTheRouteWritesTheList) {
  testing::NoErp erp;
  std::vector<CustomerList> list{{3, "K1", "A"}, {3, "K2", "B"}};
  for (const auto& rows : {list, std::vector<CustomerList>{}}) {
    CustomerListCache cache(30s, std::chrono::steady_clock::now, [&](db::ErpDb&, const authz::CallerMarkets&) {
      return rows;
    });
    auto answer = cache.Get(erp, scope({"IST"}));
    EXPECT_EQ(answer->body, CustomerListJson(rows));
    EXPECT_EQ(answer->count, rows.size());
    EXPECT_EQ(cache.Get(erp, scope({"IST"})), answer);
  }
}

TEST(CustomerListCache, KeepsAReadForTheBoundFromItsStart) {
  Fixture f;
  auto cache = f.cache(10s);
  EXPECT_EQ(cache.Entries(), 0u);
  EXPECT_EQ(f.name(cache, scope({"IST"})), "f.CustomerAtt01 IN ('IST') #1");
  f.now += 9s;
  EXPECT_EQ(f.name(cache, scope({"IST"})), "f.CustomerAtt01 IN ('IST') #1");
  EXPECT_EQ(cache.Entries(), 1u);
  f.now += 1s;
  EXPECT_EQ(f.name(cache, scope({"IST"})), "f.CustomerAtt01 IN ('IST') #2");
  EXPECT_EQ(f.reads, 2);
}

TEST(CustomerListCache, BoundZeroReadsEveryTime) {
  Fixture f;
  auto cache = f.cache(0s);
  EXPECT_EQ(f.name(cache, scope({"IST"})), "f.CustomerAtt01 IN ('IST') #1");
  EXPECT_EQ(f.name(cache, scope({"IST"})), "f.CustomerAtt01 IN ('IST') #2");
  EXPECT_EQ(cache.Entries(), 0u);
}

// Each caller gets the list of its own condition from a warm cache: the
// entry of a scope is never answered to another. Callers whose condition
// is the same text share it (every administrator; everyone without
// markets), since the statement gives them the same rows.
TEST(CustomerListCache, ScopesShareAnEntryOnlyWhenTheirConditionsAreEqual) {
  struct Caller {
    const char* what;
    authz::CallerMarkets markets;
    const char* name;
  } callers[] = {
      {"administrator", {true, {}}, "1=1 #1"},
      {"administrator with markets", {true, {"IST"}}, "1=1 #1"},
      {"one market", scope({"IST"}), "f.CustomerAtt01 IN ('IST') #2"},
      {"another market", scope({"ANK"}), "f.CustomerAtt01 IN ('ANK') #3"},
      {"both markets", scope({"IST", "ANK"}), "f.CustomerAtt01 IN ('IST','ANK') #4"},
      {"a quote in a code", scope({"O'Q"}), "f.CustomerAtt01 IN ('O''Q') #5"},
      {"no markets", scope({}), "1=0 #6"},
      {"not an administrator, no markets", {false, {}}, "1=0 #6"},
  };
  Fixture f;
  auto cache = f.cache(30s);
  for (int round = 0; round < 2; ++round)
    for (const auto& c : callers) EXPECT_EQ(f.name(cache, c.markets), c.name) << c.what << ", round " << round;
  EXPECT_EQ(f.reads, 6);
  EXPECT_EQ(cache.Entries(), 6u);
}

TEST(CustomerListCache, AFailedReadKeepsNothing) {
  Fixture f;
  auto cache = f.cache(10s);
  f.name(cache, scope({"IST"}));
  f.now += 10s;
  f.fail = true;
  EXPECT_THROW(cache.Get(f.erp, scope({"IST"})), db::DbError);  // the expired list is not answered instead
  EXPECT_THROW(cache.Get(f.erp, scope({"IST"})), db::DbError);  // and the failure is not kept
  f.fail = false;
  EXPECT_EQ(f.name(cache, scope({"IST"})), "f.CustomerAtt01 IN ('IST') #4");
}

// Callers of a scope arriving while it is read wait for that read and share
// its result, or its failure: one read, not one per caller.
TEST(CustomerListCache, CallersOfAScopeDuringItsReadShareIt) {
  for (bool failing : {false, true}) {
    Fixture f;
    auto cache = f.cache(10s);
    f.fail = failing;
    f.hold = true;
    auto get = [&] {
      try {
        return f.name(cache, scope({"IST"}));
      } catch (const db::DbError& e) {
        return std::string(e.what());
      }
    };
    auto leader = std::async(std::launch::async, get);
    f.wait_until_holding();
    auto follower = std::async(std::launch::async, get);
    EXPECT_EQ(follower.wait_for(200ms), std::future_status::timeout) << "a caller during a read must wait for it";
    f.release();
    std::string expected = failing ? "read 1 failed" : "f.CustomerAtt01 IN ('IST') #1";
    EXPECT_EQ(leader.get(), expected);
    EXPECT_EQ(follower.get(), expected);
    EXPECT_EQ(f.reads, 1) << failing;
  }
}

// A full cache is emptied: the number of scopes held stays bounded whatever
// market sets the callers bring.
TEST(CustomerListCache, HoldsABoundedNumberOfScopes) {
  Fixture f;
  auto cache = f.cache(30s);
  for (size_t i = 0; i < kCustomerListCacheScopes; ++i) cache.Get(f.erp, scope({"M" + std::to_string(i)}));
  EXPECT_EQ(cache.Entries(), kCustomerListCacheScopes);
  cache.Get(f.erp, scope({"M0"}));  // held: no read
  EXPECT_EQ(f.reads, static_cast<int>(kCustomerListCacheScopes));

  cache.Get(f.erp, scope({"ONE MORE"}));
  EXPECT_EQ(cache.Entries(), 1u);
  EXPECT_EQ(f.name(cache, scope({"M0"})), "f.CustomerAtt01 IN ('M0') #" + std::to_string(kCustomerListCacheScopes + 2));
}

TEST(CustomerListCache, CountsHitsAndMisses) {
  Fixture f;
  auto cache = f.cache(30s);
  cache.Get(f.erp, scope({"IST"}));
  cache.Get(f.erp, scope({"IST"}));
  auto text = metrics::render();
  for (const char* name : {"korvel_customer_list_cache_hits_total{cache=\"customer_list\"}",
                           "korvel_customer_list_cache_misses_total{cache=\"customer_list\"}"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace korvel::finance
