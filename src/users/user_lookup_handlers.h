#pragma once
// The selection lists of the user administration screens (the lists:
// users/user_lookups.h).
#include "deps/app_deps.h"
#include "http/message.h"

namespace korvel::users {

// GET /api/roles, /api/departments, /api/piyasalar
void GetRolesHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetDepartmentsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetPiyasalarHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// GET /api/lookups/roles, departments, nebim-users, piyasalar
void GetRoleLookupRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void GetDepartmentLookupRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void GetNebimUserLookupRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void GetPiyasaLookupRoute(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::users
