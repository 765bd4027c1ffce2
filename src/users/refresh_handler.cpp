#include "users/claims_from_user.h"
#include "users/refresh_handler.h"

#include "deps/app_deps.h"
#include "base/log.h"
#include "auth/token.h"
#include "db/pg.h"
#include "http/reply.h"
#include "base/json_writer.h"
#include "users/mk_user_repository.h"
#include "users/refresh_token.h"

namespace korvel::users {
namespace {

void refresh(http::Request& req, http::Response& res, db::PgPool& pool) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));

  std::string presented = RequestCookie(req, kRefreshCookie);
  if (presented.empty()) return http::write_error(res, 401, "refresh token missing");

  RefreshTokenRepository tokens(pool);
  std::optional<int64_t> owner;
  try {
    owner = tokens.ConsumeValid(HashRefreshToken(presented));
  } catch (const std::exception& e) {
    logging::LogError("refresh consume", e.what());
  }
  if (!owner) return http::write_error(res, 401, ErrRefreshTokenInvalid);

  RefreshToken next;
  try {
    next = GenerateRefreshToken();
  } catch (const std::exception& e) {
    logging::LogError("refresh gen", e.what());
    return http::write_error(res, 500, "refresh gen failed");
  }
  auto expires = std::chrono::system_clock::now() + kRefreshTokenLifetime;
  try {
    tokens.IssueRefreshToken(*owner, next.hash, expires);
  } catch (const std::exception& e) {
    logging::LogError("refresh store", e.what());
    return http::write_error(res, 500, "refresh store failed");
  }
  // From here on every answer carries the new token: the presented one is
  // spent already.
  setRefreshCookie(res, next.plain, expires);

  std::optional<MkUser> user;
  try {
    user = MkUserRepository(pool).GetByID(*owner);
  } catch (const std::exception& e) {
    logging::LogError("refresh user", e.what());
  }
  if (!user || !user->IsActive) return http::write_error(res, 401, "user invalid");
  if (user->ForcePasswordChange) return http::write_error(res, 403, "password change required");

  std::string token;
  try {
    token = auth::GenerateToken(BuildClaimsFromUser(*user, auth::kAccessTokenLifetime));
  } catch (const std::exception& e) {
    logging::LogError("refresh access token", e.what());
    return http::write_error(res, 500, "access token gen failed");
  }
  json::Writer w;
  w.begin_object();
  w.key("success").boolean(true);
  w.key("token").string(token);
  w.end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace

void AuthRefreshHandler(const AppDeps& deps, http::Request& req, http::Response& res) { refresh(req, res, *deps.pg); }

}  // namespace korvel::users
