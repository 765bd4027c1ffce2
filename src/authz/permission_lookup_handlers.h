#pragma once
// The routes of the permission screens' selection lists (the reads:
// permission_lookups.h).
#include "deps/app_deps.h"

namespace korvel::authz {

// GET /api/lookups/users-perm, roles-perm, departments-perm and modules.
void GetUsersForPermissionSelectRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void GetRolesForPermissionSelectRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void GetDepartmentsForPermissionSelectRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void GetModuleLookupRoute(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::authz
