#pragma once
// The authorisation caches of a running service and what keeps them honest
// against changes made outside this instance (another instance, an
// operator's SQL): triggers on the permission, route, role, department and
// market tables (sql/app/schema-authz-notify.sql) NOTIFY kAuthzChannel, and
// one listening connection per instance empties both caches on every
// notification. While that connection is down the caches are dropped and
// not used, so every request reads the database until it listens again.
#include "authz/timed_cache.h"
#include "db/pg_listener.h"
#include "deps/app_deps.h"

#include <memory>
#include <string>

namespace korvel::authz {

inline constexpr const char* kAuthzChannel = "korvel_authz_changed";

// The limits the settings give (AUTHZ_CACHE_TTL_MS, AUTHZ_CACHE_MAX_ENTRIES).
CacheLimits CacheLimitsOf(const Settings& settings);

// Gives deps fresh caches with these limits and, unless the limits turn
// caching off (a ttl of 0), starts the listener on conninfo; the caches are
// used only while it listens. The listener lives as long as the result.
std::unique_ptr<db::PgListener> SetUpAuthzCaches(AppDeps& deps, const std::string& conninfo, CacheLimits limits,
                                                 db::PgListenerOptions options = {});

}  // namespace korvel::authz
