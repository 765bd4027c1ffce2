/*
 * Answers whether a customer is in a caller's markets, from a timed cache where possible and
 * through CustomerInScope otherwise. Callers with the same market condition share answers, since
 * the key holds the condition and the customer code but no user. Administrators bypass the cache.
 */
#include "orders/customer_scope_cache.h"

#include "orders/order_scope.h"

#include <algorithm>

namespace korvel::orders {
namespace {

constexpr authz::CacheCounters kCounters{
    .hits = "korvel_customer_scope_cache_hits_total",
    .hits_help = "Market-scope checks of order reads answered from the cache.",
    .misses = "korvel_customer_scope_cache_misses_total",
    .misses_help = "Market-scope checks of order reads that read the ERP.",
};

}  // namespace

CustomerScopeCache::CustomerScopeCache(std::chrono::seconds bound, Clock clock)
    : entries_("customer_scope",
               {.ttl = std::max(bound, std::chrono::seconds{0}), .max_entries = kCustomerScopeCacheEntries}, kCounters,
               std::move(clock)) {}

bool CustomerScopeCache::InScope(db::ErpDb& erp, const authz::CallerMarkets& markets,
                                 const std::string& currAccCode) {
  // An administrator's answer needs no read at all.
  if (markets.is_admin) return CustomerInScope(erp, markets, currAccCode);
  // The condition's length first, so that no condition and code can run
  // into another pair's.
  std::string condition = authz::BuildMSSQLPiyasaFilter(markets, "f.CustomerAtt01");
  // Condition "ab" with code "c" gives "2:abc", and "a" with "bc" gives "1:abc"; without the
  // length both would be "abc".
  std::string key = std::to_string(condition.size()) + ':' + condition + currAccCode;
  if (auto held = entries_.Find(key)) return *held;
  // The ticket is taken before the ERP read and handed to Store with the answer; a read that
  // throws never reaches Store.
  auto ticket = entries_.BeginRead();
  bool in = CustomerInScope(erp, markets, currAccCode);
  entries_.Store(key, in, ticket);
  return in;
}

std::shared_ptr<CustomerScopeCache> NewCustomerScopeCache(long bound_seconds) {
  return std::make_shared<CustomerScopeCache>(std::chrono::seconds(std::max(bound_seconds, 0L)));
}

}  // namespace korvel::orders
