#pragma once
// Whether a customer lies in a caller's markets, as an order read asks it,
// kept for a bounded time. A customer's market is ERP master data that
// changes rarely, and the answer depends on nothing but the market
// condition and the customer code: it is kept per (condition, customer) for
// the customer list's bound (CUSTOMER_LIST_CACHE_SECONDS), so a customer
// moved to another market leaves the old market's order reads within the
// same time as it leaves its customer list. Order creation and update
// check the scope afresh, inside their own steps; only reads use this.
#include "authz/piyasa_filter.h"
#include "authz/timed_cache.h"
#include "db/erp.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace korvel::orders {

// Answers held at most; a full cache is emptied.
inline constexpr size_t kCustomerScopeCacheEntries = 10000;

class CustomerScopeCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // bound 0: nothing is kept, every call reads.
  explicit CustomerScopeCache(std::chrono::seconds bound, Clock clock = std::chrono::steady_clock::now);

  // CustomerInScope's answer, read at most once per bound for the caller's
  // market condition and the customer. Throws what the read throws; a
  // failed read keeps nothing.
  bool InScope(db::ErpDb& erp, const authz::CallerMarkets& markets, const std::string& currAccCode);

 private:
  authz::TimedCache<std::string, bool> entries_;
};

// A cache with the given bound in seconds (negative counts as 0): what
// AppDeps holds.
std::shared_ptr<CustomerScopeCache> NewCustomerScopeCache(long bound_seconds);

}  // namespace korvel::orders
