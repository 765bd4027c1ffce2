#include "authz/cache_listener.h"

#include "authz/cache_invalidation.h"
#include "authz/piyasa_cache.h"
#include "authz/route_decision_cache.h"
#include "authz/user_state.h"
#include "base/log.h"

#include <algorithm>

namespace korvel::authz {

CacheLimits CacheLimitsOf(const Settings& settings) {
  CacheLimits limits;
  limits.ttl = std::chrono::milliseconds(std::clamp(settings.authz_cache_ttl_ms, 0L, 1000L));
  limits.max_entries = static_cast<size_t>(std::max(settings.authz_cache_max_entries, 0L));
  return limits;
}

std::unique_ptr<db::PgListener> SetUpAuthzCaches(AppDeps& deps, const std::string& conninfo, CacheLimits limits,
                                                 db::PgListenerOptions options) {
  auto markets = std::make_shared<PiyasaCache>(limits);
  auto routes = std::make_shared<RouteDecisionCache>(limits);
  deps.piyasa_cache = markets;
  deps.route_cache = routes;
  auto users = std::make_shared<UserStandingCache>(limits);
  deps.user_standings = users;
  // Not used before the listener's first LISTEN (and never with a ttl of 0).
  markets->Entries().SetUsable(false);
  routes->SetUsable(false);
  users->SetUsable(false);
  if (limits.ttl.count() <= 0 || limits.max_entries == 0) {
    logging::line("⚠️ authz cache: off (AUTHZ_CACHE_TTL_MS=0): every request reads the database");
    return nullptr;
  }

  // The listener's thread may outlive nothing it touches: it holds the
  // caches themselves, not deps.
  auto down = std::make_shared<std::atomic<bool>>(false);
  db::PgListenerEvents events;
  events.listening = [markets, routes, users, down] {
    // Anything kept from before this LISTEN could have missed a change.
    markets->Entries().SetUsable(true);
    routes->SetUsable(true);
    users->SetUsable(true);
    logging::logf("✅ authz cache: listening on {}", kAuthzChannel);
    down->store(false);
  };
  events.notified = [markets, routes, users] { InvalidateAuthzCaches(*markets, *routes, *users, "notify"); };
  events.lost = [markets, routes, users, down](const std::string& reason) {
    markets->Entries().SetUsable(false);
    routes->SetUsable(false);
    users->SetUsable(false);
    // One line per outage, not one per reconnect attempt.
    if (!down->exchange(true)) {
      InvalidateAuthzCaches(*markets, *routes, *users, "listener");
      logging::logf("⚠️ authz cache: not listening ({}); every request reads the database until it listens again",
                    reason);
    }
  };
  return std::make_unique<db::PgListener>(conninfo, kAuthzChannel, std::move(events), options);
}

}  // namespace korvel::authz
