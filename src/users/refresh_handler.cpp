/*
 * Trades the refresh cookie of a request for a new access token and a new refresh cookie.
 * AuthRefreshHandler consumes the presented token by its hash, stores a successor in the same
 * family, sets the cookie and only then reads the user. The failure tables turn an exception in a
 * step into that step's status and text, so a failing step ends the request. The cookie helpers
 * also serve the password change, which adds its own refresh cookie.
 */
#include "users/refresh_handler.h"

#include "auth/token.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "http/failures.h"
#include "http/reply.h"
#include "users/claims_from_user.h"
#include "users/mk_user_repository.h"
#include "users/refresh_token.h"

#include <strings.h>

namespace korvel::users {
namespace {

// A token that cannot be checked is refused like an unknown one.
const http::FailureTable kConsumeFailures{
    {http::Caught::any, 401, ErrRefreshTokenInvalid, "[refresh consume] {}"}};
const http::FailureTable kGenerateFailures{{http::Caught::any, 500, "refresh gen failed", "[refresh gen] {}"}};
const http::FailureTable kStoreFailures{{http::Caught::any, 500, "refresh store failed", "[refresh store] {}"}};
// A user who cannot be read is refused like a missing one.
const http::FailureTable kUserFailures{{http::Caught::any, 401, "user invalid", "[refresh user] {}"}};
const http::FailureTable kTokenFailures{
    {http::Caught::any, 500, "access token gen failed", "[refresh access token] {}"}};

}  // namespace

void AddRefreshCookie(const http::Request& req, http::Response& res, std::string cookie) {
  // Browsers do not send a Secure cookie over plain HTTP, so the attribute is added only when the
  // request came in by HTTPS.
  if (req.forwarded_https) cookie += "; Secure";
  res.headers.add("Set-Cookie", std::move(cookie));
}

void setRefreshCookie(const http::Request& req, http::Response& res, const std::string& plain,
                      std::chrono::system_clock::time_point expires) {
  AddRefreshCookie(req, res, RefreshCookie(plain, expires));
}

std::string RequestCookie(const http::Request& req, std::string_view name) {
  for (const auto& [key, header] : req.headers.items()) {
    // Header names ignore case; the length test makes the six-character comparison an exact match,
    // so "Cookie2" is passed over.
    if (key.size() != 6 || strncasecmp(key.c_str(), "cookie", 6) != 0) continue;
    std::string_view rest = header;
    while (!rest.empty()) {
      size_t semi = rest.find(';');
      std::string_view pair = rest.substr(0, semi);
      // Moved on before any continue below, so that a skipped pair cannot be read again; without a
      // semicolon the rest becomes empty and the loop ends.
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      size_t eq = pair.find('=');
      // The split is at the first equals sign, so b=x=y gives the name b and the value x=y. The
      // name must match in case, and the first match wins even when its value is empty.
      if (eq == std::string_view::npos || pair.substr(0, eq) != name) continue;
      std::string_view value = pair.substr(eq + 1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      // The size test keeps a single quote character from counting as both the opening and the
      // closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
  }
  return {};
}

void AuthRefreshHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::string presented = RequestCookie(req, kRefreshCookie);
  if (presented.empty()) throw http::ErrorReply(401, "refresh token missing");

  db::PgPool& pool = *deps.pg;
  RefreshTokenRepository tokens(pool);
  RefreshUse use = kConsumeFailures([&] { return tokens.Consume(HashRefreshToken(presented)); });
  // The answer is the same for every refusal; only the log tells a replay.
  if (use.kind == RefreshUse::Kind::replayed)
    logging::logf("⚠️ refresh token replayed: every token of its login revoked (user={} family={})", use.user_id,
                  use.family_id);
  auto owner = use.renewed_owner();
  if (!owner) throw http::ErrorReply(401, std::string(ErrRefreshTokenInvalid));

  RefreshToken next = kGenerateFailures([] { return GenerateRefreshToken(); });
  // One expiry serves both the stored row and the cookie, so the two agree.
  auto expires = std::chrono::system_clock::now() + kRefreshTokenLifetime;
  // The successor keeps the family id, which ties it to the same login when a replay is detected.
  kStoreFailures([&] { tokens.IssueRefreshToken(*owner, next.hash, expires, use.family_id); });
  // From here on every answer carries the new token: the presented one is
  // spent already.
  setRefreshCookie(req, res, next.plain, expires);

  auto user = kUserFailures([&] { return MkUserRepository(pool).GetByID(*owner); });
  if (!user || !user->IsActive) throw http::ErrorReply(401, "user invalid");
  // The new refresh cookie is already set at this point, but no access token is issued until the
  // password has been changed.
  if (user->ForcePasswordChange) throw http::ErrorReply(403, "password change required");

  std::string token =
      kTokenFailures([&] { return auth::GenerateToken(BuildClaimsFromUser(*user, auth::kAccessTokenLifetime), deps.settings->jwt_secret); });
  json::Writer w;
  w.begin_object();
  w.key("success").boolean(true);
  w.key("token").string(token);
  w.end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::users
