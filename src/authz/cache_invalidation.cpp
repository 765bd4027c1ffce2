/*
 * Empties the market and route decision caches together and counts each flush under the source
 * that caused it.
 */
#include "authz/cache_invalidation.h"

#include "authz/piyasa_cache.h"
#include "authz/route_decision_cache.h"
#include "base/metrics.h"

namespace korvel::authz {

void InvalidateAuthzCaches(PiyasaCache& markets, RouteDecisionCache& routes, std::string_view source) {
  markets.Entries().ClearAll();
  routes.ClearAll();
  metrics::inc("korvel_authz_cache_invalidations_total",
               "Times the authorisation caches were emptied, by what emptied them.", {{"source", std::string(source)}});
}

void InvalidateAuthzCaches(const AppDeps& deps) {
  // Acts only when both caches are set; otherwise nothing is cleared or counted.
  if (deps.piyasa_cache && deps.route_cache) InvalidateAuthzCaches(*deps.piyasa_cache, *deps.route_cache, "admin");
}

}  // namespace korvel::authz
