#pragma once
// Dropping the authorisation caches (route decisions, market codes and
// users' standing) when
// what they hold may have changed. Administrator saves call it after their
// commit, so the very next request of any caller reads the tables again;
// the notification listener calls it for changes made anywhere else.
#include "deps/app_deps.h"

#include <cstdint>
#include <string_view>

namespace korvel::authz {

class PiyasaCache;
class RouteDecisionCache;
class UserStandingCache;

// source: the "source" label of korvel_authz_cache_invalidations_total
// ("admin", "notify" or "listener").
void InvalidateAuthzCaches(PiyasaCache& markets, RouteDecisionCache& routes, UserStandingCache& users,
                           std::string_view source);

// After an administrator's committed save.
void InvalidateAuthzCaches(const AppDeps& deps);

// After a committed change of one user's password flag (own change, reset
// link, administrator's reset): the user's next request sees it at once.
void ForgetUserStanding(const AppDeps& deps, int64_t user_id);

}  // namespace korvel::authz
