#pragma once
// POST /api/auth/logout: ends the login of the "mk_refresh" cookie (every
// token of its family, users/refresh_token.h) and makes the browser forget
// the cookie. A public route like the refresh: the access token may have
// run out already, and the cookie is the credential.
#include "deps/app_deps.h"
#include "http/message.h"

namespace korvel::users {

// 200 {"success":true} with the cleared cookie, whether the cookie named a
// token, named none or was missing: the answer does not tell which.
void LogoutHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::users
