#pragma once
// What the permission chain allows one user, for every registered pair at
// once: the same decision as ResolvePermissionChain per pair (user
// override, then the role within the user's departments, then the role),
// taken by one set-based statement instead of up to three queries per pair.
// The routes that show it: effective_permission_handlers.h.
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

// The id of the role whose code matches (case-insensitively). Throws
// korvel::NotFound when none does, db::DbError when the read fails.
int64_t RoleIDByCode(db::PgPool& pool, const std::string& role_code);

}  // namespace korvel::authz
