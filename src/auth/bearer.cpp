#include "auth/bearer.h"

#include "base/log.h"
#include "auth/token.h"
#include "http/reply.h"

namespace korvel::auth {
namespace {

// Validates the Authorization header and attaches the claims; answers 401
// and returns false when it is missing, malformed or the token is invalid.
bool attach_claims(http::Request& req, http::Response& res, std::string_view secret, std::string_view log_prefix) {
  std::string header = req.headers.get("Authorization");
  auto blank = header.find(' ');
  if (header.empty() || blank == std::string::npos || header.substr(0, blank) != "Bearer") {
    http::write_error(res, 401, "Unauthorized");
    return false;
  }
  // The global check has already verified this very header for this
  // request: the route's check reuses its result instead of paying for the
  // signature and the payload a second time.
  std::shared_ptr<const Claims> claims;
  if (req.ctx.claims && req.ctx.verified_authorization == header) {
    claims = req.ctx.claims;
  } else {
    try {
      claims = ValidateToken(std::string_view(header).substr(blank + 1), secret);
    } catch (const std::exception&) {
      http::write_error(res, 401, "Unauthorized");
      return false;
    }
  }
  WithClaims(req.ctx, claims);
  req.ctx.verified_authorization = header;
  logging::debugf("{} user={} role={}", log_prefix, claims->ID, claims->RoleCode);
  return true;
}

}  // namespace

bool is_public_path(std::string_view path) {
  for (auto prefix : kPublicPaths)
    if (path.starts_with(prefix)) return true;
  return false;
}

http::Handler GlobalAuthMiddleware(std::string secret, http::Handler next) {
  return [secret = std::move(secret), next = std::move(next)](http::Request& req, http::Response& res) {
    if (is_public_path(req.path)) {
      next(req, res);
      return;
    }
    if (attach_claims(req, res, secret, "🔐 GLOBAL AUTH")) next(req, res);
  };
}

http::Handler AuthMiddleware(std::string secret, http::Handler next) {
  return [secret = std::move(secret), next = std::move(next)](http::Request& req, http::Response& res) {
    if (attach_claims(req, res, secret, "🔐 AUTH CTX SET")) next(req, res);
  };
}

}  // namespace korvel::auth
