#pragma once
// The routes of the role+department grants (the work:
// role_department_permissions.h and role_department_overview.h).
#include "deps/app_deps.h"

namespace korvel::authz {

// GET /api/role-dept-permissions/list and GET/POST
// /api/roles/{roleId}/departments/{deptCode}/permissions.
struct RoleDepartmentPermissionHandler {
  static void List(const AppDeps& deps, http::Request& req, http::Response& res);
  static void Get(const AppDeps& deps, http::Request& req, http::Response& res);
  static void Save(const AppDeps& deps, http::Request& req, http::Response& res);
};

}  // namespace korvel::authz
