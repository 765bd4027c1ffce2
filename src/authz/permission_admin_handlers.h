#pragma once
// The routes of the permission screens' role grants and user overrides
// (the work itself: permission_admin.h). Every save that changes a flag
// leaves one activity entry with the state before and the list of changes.
#include "deps/app_deps.h"

namespace korvel::authz {

// GET and POST /api/roles/{id}/permissions
void GetRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res);
void SaveRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res);
// GET and POST /api/users/{id}/permissions
void GetUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void SaveUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::authz
