#pragma once
// What the route guard's one statement read for a caller and a route: the
// route row with the three levels of the permission chain, or "not
// registered". The guard decides and logs from a kept entry exactly as from
// a fresh read, so a cached answer and its log lines cannot differ from an
// uncached one. Entries are kept only for a short time (TimedCache).
#include "authz/permission_repository.h"
#include "authz/timed_cache.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::authz {

// Everything the statement's answer depends on: the caller as the token
// names it, and the route.
struct RouteDecisionKey {
  int64_t user_id = 0;
  int64_t role_id = 0;
  std::vector<std::string> departments;
  std::string route_template;
  std::string method;
  bool operator==(const RouteDecisionKey&) const = default;
};

struct RouteDecisionKeyHash {
  size_t operator()(const RouteDecisionKey& k) const;
};

// nullopt: the route is not registered.
using RouteDecision = std::optional<RoutePermission>;

class RouteDecisionCache : public TimedCache<RouteDecisionKey, RouteDecision, RouteDecisionKeyHash> {
 public:
  explicit RouteDecisionCache(CacheLimits limits = {}) : TimedCache("route", limits) {}
};

// Whether a read may be kept: a level whose allowed flag is NULL makes the
// chain fail, and a failure is read afresh every time.
bool Cacheable(const RouteDecision& decision);

// A new, empty cache: what AppDeps holds.
std::shared_ptr<RouteDecisionCache> NewRouteDecisionCache();

}  // namespace korvel::authz
