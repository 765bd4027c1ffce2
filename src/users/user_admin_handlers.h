#pragma once
// The user administration endpoints: list with search, detail, save and
// creation of application users with their assignments (the work:
// users/user_admin.h).
#include "deps/app_deps.h"
#include "http/message.h"

namespace korvel::users {

// GET /api/users/list
void UserListRoute(const AppDeps& deps, http::Request& req, http::Response& res);
// GET and PUT /api/users/{id}
void UserDetailRoute(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/users and /api/users/create
void UserCreateRoute(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::users
