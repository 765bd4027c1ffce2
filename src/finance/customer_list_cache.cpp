/*
 * Answers a scope's list from a held entry, from another thread's read under way, or by reading
 * the ERP, tried in that order. The look-up in entries_ and reading_ happens under one hold of
 * mutex_, which is released before an ERP read or a wait. A reader registers a promise in reading_
 * first, then hands its answer or its exception to those waiting.
 */
#include "finance/customer_list_cache.h"

#include <algorithm>

namespace korvel::finance {
namespace {

constexpr authz::CacheCounters kCounters{
    .hits = "korvel_customer_list_cache_hits_total",
    .hits_help = "Customer list requests answered from the cache.",
    .misses = "korvel_customer_list_cache_misses_total",
    .misses_help = "Customer list requests that read the ERP or waited for a read under way.",
};

}  // namespace

// entries_ takes its ttl from bound_, so bound_ must stay declared before it in the class.
CustomerListCache::CustomerListCache(std::chrono::seconds bound, Clock clock, Loader loader)
    : bound_(std::max(bound, std::chrono::seconds{0})),
      loader_(std::move(loader)),
      entries_("customer_list", {.ttl = bound_, .max_entries = kCustomerListCacheScopes}, kCounters,
               std::move(clock)) {}

CustomerListCache::Answer CustomerListCache::Load(db::ErpDb& erp, const authz::CallerMarkets& markets) const {
  auto list = loader_(erp, markets);
  return std::make_shared<const CustomerListAnswer>(CustomerListAnswer{CustomerListJson(list), list.size()});
}

std::shared_ptr<const CustomerListAnswer> CustomerListCache::Get(db::ErpDb& erp, const authz::CallerMarkets& markets) {
  std::string key = CustomerListCondition(markets);
  std::unique_lock lock(mutex_);
  if (auto held = entries_.Find(key)) return *held;
  if (bound_.count() == 0) {
    lock.unlock();
    return Load(erp, markets);
  }
  if (auto it = reading_.find(key); it != reading_.end()) {
    // The scope is being read already: wait for that read rather than
    // read it a second time or answer what the bound no longer allows.
    auto pending = it->second;
    lock.unlock();
    return pending.get();
  }
  std::promise<Answer> promise;
  reading_.emplace(key, promise.get_future().share());
  // Taken before the read starts, so the read's duration uses up part of the bound.
  auto ticket = entries_.BeginRead();
  lock.unlock();

  try {
    Answer read = Load(erp, markets);
    lock.lock();
    // Storing and erasing share one lock hold; between two holds a caller could find neither entry
    // nor pending read and read again.
    entries_.Store(key, read, ticket);
    reading_.erase(key);
    lock.unlock();
    promise.set_value(read);
    return read;
  } catch (...) {
    // Nothing is kept: the next caller of the scope reads again.
    lock.lock();
    reading_.erase(key);
    lock.unlock();
    promise.set_exception(std::current_exception());
    throw;
  }
}

std::shared_ptr<CustomerListCache> NewCustomerListCache(long bound_seconds) {
  return std::make_shared<CustomerListCache>(std::chrono::seconds(std::max(bound_seconds, 0L)));
}

}  // namespace korvel::finance
