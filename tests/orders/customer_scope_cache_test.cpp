// The market-scope check of order reads, kept for a bounded time: answers
// equal to a fresh check for every kind of caller, each market condition
// its own entry, and a customer moved to another market seen once the
// bound has passed (not before), against the ERP stand-in.
#include "orders/customer_scope_cache.h"
#include "orders/order_scope.h"
#include "support/test_clock.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::orders {
namespace {

using namespace std::chrono_literals;

void exec_erp(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

// One customer of this test's own, in market QSA.
struct ScopeCustomer {
  ScopeCustomer() {
    Remove();
    exec_erp("INSERT INTO cdCurrAcc (CurrAccTypeCode, CurrAccCode, CompanyCode, IsBlocked, CurrencyCode) VALUES"
             " (3, 'QSC0001', 1, false, 'TRY')");
    exec_erp("INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode) VALUES"
             " (3, 'QSC0001', 1, 'QSA')");
  }
  ~ScopeCustomer() {
    try {
      Remove();
    } catch (const std::exception&) {
      // Only tidying up; the stand-in is reloaded for every run.
    }
  }
  void MoveTo(const std::string& market) {
    exec_erp("UPDATE prCurrAccAttribute SET AttributeCode = '" + market +
             "' WHERE CurrAccCode = 'QSC0001' AND AttributeTypeCode = 1");
  }
  static void Remove() {
    exec_erp("DELETE FROM prCurrAccAttribute WHERE CurrAccCode = 'QSC0001'");
    exec_erp("DELETE FROM cdCurrAcc WHERE CurrAccCode = 'QSC0001'");
  }
};

using testing::TestClock;

const authz::CallerMarkets kQsa{false, {"QSA"}}, kQsb{false, {"QSB"}}, kBoth{false, {"QSB", "QSA"}},
    kNone{false, {}}, kAdmin{true, {}};

TEST(CustomerScopeCache, AnswersAsAFreshCheckForEveryCaller) {
  KORVEL_REQUIRE_ERP_DB();
  ScopeCustomer customer;
  CustomerScopeCache cache(30s);
  struct Case {
    const char* what;
    authz::CallerMarkets markets;
    std::string code;
    bool in;
  } cases[] = {
      {"its market", kQsa, "QSC0001", true},
      {"another market", kQsb, "QSC0001", false},
      {"among several", kBoth, "QSC0001", true},
      {"no markets", kNone, "QSC0001", false},
      {"administrator", kAdmin, "QSC0001", true},
      {"unknown customer", kQsa, "QSC9999", false},
  };
  // Twice: the first round reads, the second is answered from the cache.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " round " + std::to_string(round));
      EXPECT_EQ(cache.InScope(*testing::erp_db(), c.markets, c.code), c.in);
      EXPECT_EQ(CustomerInScope(*testing::erp_db(), c.markets, c.code), c.in);
    }
}

TEST(CustomerScopeCache, AMovedCustomerIsSeenOnceTheBoundHasPassedAndNotBefore) {
  KORVEL_REQUIRE_ERP_DB();
  ScopeCustomer customer;
  TestClock t;
  CustomerScopeCache cache(30s, t.clock());
  auto& erp = *testing::erp_db();
  ASSERT_TRUE(cache.InScope(erp, kQsa, "QSC0001"));
  ASSERT_FALSE(cache.InScope(erp, kQsb, "QSC0001"));

  customer.MoveTo("QSB");
  *t.now += 29s;
  EXPECT_TRUE(cache.InScope(erp, kQsa, "QSC0001"));
  EXPECT_FALSE(cache.InScope(erp, kQsb, "QSC0001"));
  // A condition not asked before is read now, and sees the move at once.
  EXPECT_TRUE(cache.InScope(erp, authz::CallerMarkets{false, {"QSB", "QSX"}}, "QSC0001"));
  *t.now += 1s;
  EXPECT_FALSE(cache.InScope(erp, kQsa, "QSC0001"));
  EXPECT_TRUE(cache.InScope(erp, kQsb, "QSC0001"));

  // Bound 0: every check reads.
  CustomerScopeCache uncached(0s, t.clock());
  EXPECT_TRUE(uncached.InScope(erp, kQsb, "QSC0001"));
  customer.MoveTo("QSA");
  EXPECT_FALSE(uncached.InScope(erp, kQsb, "QSC0001"));
}

}  // namespace
}  // namespace korvel::orders
