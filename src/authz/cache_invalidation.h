#pragma once
// Dropping the authorisation caches (route decisions and market codes) when
// what they hold may have changed. Administrator saves call it after their
// commit, so the very next request of any caller reads the tables again;
// the notification listener calls it for changes made anywhere else.
#include "deps/app_deps.h"

#include <string_view>

namespace korvel::authz {

class PiyasaCache;
class RouteDecisionCache;

// source: the "source" label of korvel_authz_cache_invalidations_total
// ("admin", "notify" or "listener").
void InvalidateAuthzCaches(PiyasaCache& markets, RouteDecisionCache& routes, std::string_view source);

// After an administrator's committed save.
void InvalidateAuthzCaches(const AppDeps& deps);

}  // namespace korvel::authz
