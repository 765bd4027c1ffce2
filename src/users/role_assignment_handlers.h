#pragma once
// Replacing a whole list at once: the roles of a user, and the department
// and market lists of a role (the statements: users/role_assignments.h).
#include "deps/app_deps.h"
#include "http/message.h"

namespace korvel::users {

// POST /api/users/{id}/roles (administrators only; leaves an activity entry)
void UpdateUserRolesHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/roles/{id}/departments
void UpdateRoleDepartmentsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/roles/{id}/piyasalar
void UpdateRolePiyasalarHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::users
