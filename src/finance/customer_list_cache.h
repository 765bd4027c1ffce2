#pragma once
// The customer list (GET /api/customer-list) kept per market scope for a
// bounded time. Customer accounts are ERP master data that change rarely,
// while the list's statement is the database's heaviest per request: each
// scope's list is read once per bound instead of once per request.
//
// An entry's key is the market condition exactly as it is spliced into the
// statement, and the statement differs by nothing else: callers share an
// entry only when the database would have given them the same rows, so no
// caller ever sees another scope's customers.
//
// The same reload discipline as the product groups (catalog/product_groups.h):
// a list is kept for the bound counted from the moment its read began and
// never answered after; the first caller of an expired scope reads it
// again and callers of that scope arriving meanwhile wait for that read and
// get its result or its failure. A failed read keeps nothing. A bound of 0
// keeps nothing: every caller reads for itself, as without a cache.
#include "authz/piyasa_filter.h"
#include "authz/timed_cache.h"
#include "db/erp.h"
#include "finance/customer_lists.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel::finance {

// What the route answers: the JSON body, byte for byte as CustomerListJson
// writes it, and the number of customers in it (for the log line).
struct CustomerListAnswer {
  std::string body;
  size_t count = 0;
};

// Market scopes held at most; a full cache is emptied. Scopes are the
// distinct market sets of the users, far fewer than this in practice.
inline constexpr size_t kCustomerListCacheScopes = 256;

class CustomerListCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Loader = std::function<std::vector<CustomerList>(db::ErpDb&, const authz::CallerMarkets&)>;

  explicit CustomerListCache(std::chrono::seconds bound, Clock clock = std::chrono::steady_clock::now,
                             Loader loader = GetCustomerList);

  // Throws what the read throws.
  std::shared_ptr<const CustomerListAnswer> Get(db::ErpDb& erp, const authz::CallerMarkets& markets);

  // Scopes held now, for the metrics.
  size_t Entries() { return entries_.Size(); }

 private:
  using Answer = std::shared_ptr<const CustomerListAnswer>;
  Answer Load(db::ErpDb& erp, const authz::CallerMarkets& markets) const;

  const std::chrono::seconds bound_;
  const Loader loader_;
  authz::TimedCache<std::string, Answer> entries_;
  std::mutex mutex_;  // a look-up and the reads under way are one step
  std::unordered_map<std::string, std::shared_future<Answer>> reading_;
};

// A cache with the given bound in seconds (negative counts as 0): what
// AppDeps holds.
std::shared_ptr<CustomerListCache> NewCustomerListCache(long bound_seconds);

}  // namespace korvel::finance
