#pragma once
// Replacing a whole list at once: the roles of a user, and the department
// and market lists of a role, which can also be read back (the statements:
// users/role_assignments.h).
#include "deps/app_deps.h"
#include "http/message.h"

namespace korvel::users {

// POST /api/users/{id}/roles (administrators only; leaves an activity entry)
void UpdateUserRolesHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// GET and POST /api/roles/{id}/departments: the list as {"codes": [...]},
// the same body the replacement takes.
void GetRoleDepartmentsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void UpdateRoleDepartmentsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// GET and POST /api/roles/{id}/piyasalar, likewise.
void GetRolePiyasalarHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void UpdateRolePiyasalarHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::users
