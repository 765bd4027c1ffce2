#pragma once
// What a request is decided with: the caller's account as it stands now,
// not as the access token described it at login. A token lives 15 minutes;
// a user deactivated, demoted or moved to other departments in that time
// must not keep the old rights until it expires. The route guard reads the
// standing (kept for a second at most, like the route decisions) and
// hands the handlers claims rebuilt from it.
#include "auth/claims.h"
#include "authz/timed_cache.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

struct HeldRole {
  int64_t ID = 0;
  std::string Code;
  bool operator==(const HeldRole&) const = default;
};

struct UserStanding {
  bool Active = false;
  bool ForcePasswordChange = false;
  std::vector<std::string> Departments;  // active ones, sorted
  std::vector<HeldRole> Roles;           // every role held, by id
  bool operator==(const UserStanding&) const = default;
};

// nullopt: no such user. Throws db::DbError.
std::optional<UserStanding> ReadUserStanding(db::PgPool& pool, int64_t user_id);

// The token's claims with role, departments and the password flag of the
// standing. The token's role is kept while the user still holds it (a user
// with several roles works in the one it logged in with); otherwise the
// first role held, or none. The token itself when the standing changes
// nothing of it (most requests), so those cost no copy.
std::shared_ptr<const auth::Claims> CurrentClaims(const std::shared_ptr<const auth::Claims>& token,
                                                  const UserStanding& standing);

// The standing per user id, kept for a short time (TimedCache: expiry,
// cleared by administrator saves and database notifications). A missing
// user is kept as such; a failed read keeps nothing.
class UserStandingCache : public TimedCache<int64_t, std::optional<UserStanding>> {
 public:
  explicit UserStandingCache(CacheLimits limits = {}) : TimedCache("user", limits) {}
  // Throws as ReadUserStanding does.
  std::optional<UserStanding> Get(db::PgPool& pool, int64_t user_id);
};

std::shared_ptr<UserStandingCache> NewUserStandingCache();

}  // namespace korvel::authz
