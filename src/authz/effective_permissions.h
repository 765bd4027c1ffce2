#pragma once
// What the permission chain allows one user, for every registered pair at
// once: the same decision as ResolvePermissionChain per pair (user
// override, then the role within the user's departments, then the role),
// taken by one set-based statement instead of up to three queries per pair.
// The view of another user for the permission screens also names the level
// that decided each pair, so it reads every pair's levels at once and
// decides with the route guard's own walk of the chain.
// The routes that show it: effective_permission_handlers.h.
#include "authz/permission_repository.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

struct PairDecision {
  std::string Module;
  std::string Action;
  std::string Path;  // the route template; empty for ResolveEffectivePairs
  // nullopt when the deciding row's flag cannot be read (the chain fails on
  // that pair; callers leave it out).
  std::optional<bool> Allowed;
};

// One decision per distinct (module, action) of mk_sys_routes, ordered by
// module and action. Throws db::DbError when the statement fails.
std::vector<PairDecision> ResolveEffectivePairs(db::PgPool& pool, int64_t user_id, int64_t role_id,
                                                const std::vector<std::string>& department_codes);
// One decision per distinct (module, action, path) of mk_sys_routes,
// ordered by path, module and action.
std::vector<PairDecision> ResolveRouteAccess(db::PgPool& pool, int64_t user_id, int64_t role_id,
                                             const std::vector<std::string>& department_codes);

// One pair as the route guard would decide it for a user, with the level
// of the chain that decided.
struct LevelledDecision {
  std::string Module;
  std::string Action;
  bool Allowed = false;
  DecidingLevel Level = DecidingLevel::none;
};

// What the route guard would decide for a request of the user now, on
// every registered (module, action) pair, ordered by module and action.
// The user's standing is read afresh (roles held, active departments) and
// turned into the role and departments a session of theirs is decided with
// (CurrentClaims: the first role held, for a session that names none);
// every pair's levels are read in one statement and walked by the guard's
// own DecidePermissionChain. Whether the account is active, or must change
// its password first, does not enter: the guard refuses those sessions
// before it asks the chain. A pair whose level cannot be read is left out
// (the walk logs it). Throws korvel::NotFound when no such user exists,
// db::DbError when a read fails.
std::vector<LevelledDecision> ResolveUserEffectivePermissions(db::PgPool& pool, int64_t user_id);

// The id of the role whose code matches (case-insensitively). Throws
// korvel::NotFound when none does, db::DbError when the read fails.
int64_t RoleIDByCode(db::PgPool& pool, const std::string& role_code);

}  // namespace korvel::authz
