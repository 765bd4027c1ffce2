#pragma once
// POST /api/auth/login: user name and password for an access token, a
// refresh cookie and the user's description (the login itself:
// users/login.h).
#include "deps/app_deps.h"
#include "http/message.h"
#include "users/login.h"

#include <string_view>

namespace korvel::auth {
class LoginThrottle;
}

namespace korvel::users {

void LoginHandler(const AppDeps& deps, http::Request& req, http::Response& res);

// The 200 answer of a successful login (also sets the refresh cookie, see
// AddRefreshCookie).
void writeLoginResponse(const http::Request& req, http::Response& res, const LoginResult& login);

// What a login's outcome means to the failed-login limits: bad credentials
// count against the address and the name, a success clears the name's
// count, anything else (busy, error) changes nothing. No throttle: nothing.
void RecordLoginOutcome(auth::LoginThrottle* throttle, std::string_view address, std::string_view username,
                        const LoginOutcome& outcome);

}  // namespace korvel::users
