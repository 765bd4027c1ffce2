#pragma once
// POST /api/auth/refresh: consumes the "mk_refresh" cookie's token and
// answers a new access token and a new cookie (the tokens:
// users/refresh_token.h).
#include "deps/app_deps.h"
#include "http/message.h"

#include <chrono>
#include <string>
#include <string_view>

namespace korvel::users {

void AuthRefreshHandler(const AppDeps& deps, http::Request& req, http::Response& res);

// Adds a refresh cookie (RefreshCookie, ClearedRefreshCookie) to the
// answer, with "; Secure" when a trusted proxy says the client came over
// HTTPS (req.forwarded_https): TLS ends at the proxy, and the browser must
// then never send the cookie over plain HTTP. Without such a proxy the
// cookie stays as it is, so that plain-HTTP set-ups keep their sessions.
void AddRefreshCookie(const http::Request& req, http::Response& res, std::string cookie);

// Sets the refresh cookie:
// "mk_refresh=<token>; Path=/; Expires=<HTTP date>; HttpOnly; SameSite=Lax[; Secure]"
void setRefreshCookie(const http::Request& req, http::Response& res, const std::string& plain,
                      std::chrono::system_clock::time_point expires);

// The value of one cookie of the request, empty when absent.
std::string RequestCookie(const http::Request& req, std::string_view name);

}  // namespace korvel::users
