/*
 * Empties the market, route and user-standing caches one after another and counts the round under
 * its source. One user's standing can also be erased alone, which is not counted.
 */
#include "authz/cache_invalidation.h"

#include "authz/piyasa_cache.h"
#include "authz/route_decision_cache.h"
#include "authz/user_state.h"
#include "base/metrics.h"

namespace korvel::authz {

void InvalidateAuthzCaches(PiyasaCache& markets, RouteDecisionCache& routes, UserStandingCache& users,
                           std::string_view source) {
  markets.Entries().ClearAll();
  routes.ClearAll();
  users.ClearAll();
  metrics::inc("korvel_authz_cache_invalidations_total",
               "Times the authorisation caches were emptied, by what emptied them.", {{"source", std::string(source)}});
}

void InvalidateAuthzCaches(const AppDeps& deps) {
  // All three caches must be present; otherwise none is cleared and nothing is counted.
  if (deps.piyasa_cache && deps.route_cache && deps.user_standings)
    InvalidateAuthzCaches(*deps.piyasa_cache, *deps.route_cache, *deps.user_standings, "admin");
}

void ForgetUserStanding(const AppDeps& deps, int64_t user_id) {
  if (deps.user_standings) deps.user_standings->Erase(user_id);
}

}  // namespace korvel::authz
