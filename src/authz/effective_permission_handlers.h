#pragma once
// What the caller may do, as the front-end asks for it to show or hide
// its screens (the decisions: effective_permissions.h).
#include "deps/app_deps.h"

namespace korvel::authz {

// GET /api/permissions/routes, /effective and /matrix for the caller.
void GetUserRoutePermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetMyEffectivePermissions(const AppDeps& deps, http::Request& req, http::Response& res);
void GetMyPermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res);
// GET /api/users/{id}/permissions/effective: the same pairs for another
// user, each with the level of the chain that decided it, for the
// permission screens (user:update, as the user's overrides themselves).
void GetUserEffectivePermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::authz
