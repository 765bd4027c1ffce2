#pragma once
// What the permission chain allows one user, for every registered pair at
// once: the same decision as ResolvePermissionChain per pair (user
// override, then the role within the user's departments, then the role),
// taken by one set-based statement instead of up to three queries per pair.
#include "deps/app_deps.h"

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

// GET /api/permissions/routes, /effective and /matrix for the caller.
void GetUserRoutePermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetMyEffectivePermissions(const AppDeps& deps, http::Request& req, http::Response& res);
void GetMyPermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::authz
