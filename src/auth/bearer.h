#pragma once
// The bearer checks: GlobalAuthMiddleware in front of the router (public
// path prefixes pass without a token) and AuthMiddleware on every
// protected route.
#include "http/message.h"

#include <array>
#include <string>
#include <string_view>

namespace korvel::auth {

inline constexpr std::array<std::string_view, 5> kPublicPaths = {
    "/api/auth/login", "/api/auth/refresh", "/api/auth/logout", "/api/password/forgot", "/api/password/reset"};

bool is_public_path(std::string_view path);

// Both verify tokens under secret (JWT_SECRET, read once at start-up).
http::Handler GlobalAuthMiddleware(std::string secret, http::Handler next);
http::Handler AuthMiddleware(std::string secret, http::Handler next);

}  // namespace korvel::auth
