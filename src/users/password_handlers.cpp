#include "users/password_handlers.h"

#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "auth/token.h"
#include "authz/cache_invalidation.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "http/params.h"
#include "http/reply.h"
#include "mail/mailer.h"
#include "users/password.h"
#include "users/password_change.h"
#include "users/password_policy.h"
#include "users/password_reset.h"
#include "users/refresh_handler.h"
#include "users/refresh_token.h"

namespace korvel::users {
namespace {

const http::FailureTable kPayloadFailures{{http::Caught::any, 400, "invalid payload"}};

// Own change
// A hash that cannot be read is a user that cannot change its password.
const http::FailureTable kOwnReadFailures{
    {http::Caught::any, 401, "user not found", "[password change read] {}"}};
const http::FailureTable kOwnStoreFailures{
    {http::Caught::any, 500, "password update failed", "[password change update] {}"}};
const http::FailureTable kOwnTokenFailures{
    {http::Caught::any, 500, "token generation failed", "[password change token] {}"}};

// Administrator reset
const http::FailureTable kAdminReadFailures{
    {http::Caught::any, 500, "password reset failed", "[admin reset read] {}"}};
const http::FailureTable kAdminStoreFailures{
    {http::Caught::any, 500, "password reset failed", "[admin reset update] {}"}};

// Reset mail
const http::FailureTable kMailReadFailures{{http::Caught::any, 500, "user lookup failed", "[reset mail read] {}"}};
const http::FailureTable kMailTokenFailures{
    {http::Caught::any, 500, "reset token could not be stored", "[reset token store] {}"}};
const http::FailureTable kMailSendFailures{
    {http::Caught::any, 502, "reset mail could not be sent: {}", "[reset mail send] {}"}};

// Redemption
const http::FailureTable kRedeemReadFailures{
    {http::Caught::any, 500, "password reset failed", "[password reset read] {}"}};
const http::FailureTable kRedeemFailures{{http::Caught::any, 500, "password reset failed", "[password reset] {}"}};

std::string_view refusal(ResetTokenState state) {
  switch (state) {
    case ResetTokenState::Expired: return "reset token expired";
    case ResetTokenState::Used: return "reset token already used";
    default: return "reset token invalid";
  }
}

void write_success(http::Response& res) {
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace

http::ErrorReply PasswordLaneBusy(const AppDeps& deps) {
  return http::ErrorReply(503, "Sunucu yoğun, lütfen birkaç saniye sonra tekrar deneyin")
      .with_header("Retry-After", "5")
      .with_pause(std::chrono::milliseconds(deps.settings->refused_login_pause_ms));
}

void RunPasswordWorkOrBusy(const AppDeps& deps, const http::Request& req, std::function<void()> work) {
  if (RunPasswordWork(deps, req.ctx.client_gone, std::move(work)) != auth::PasswordLane::Outcome::done)
    throw PasswordLaneBusy(deps);
}

void FirstPasswordChangeHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) throw http::ErrorReply(401, "unauthorized");

  std::string current, next;
  kPayloadFailures([&] {
    auto body = json::decode_object(req.body);
    json::read(body, "current_password", current);
    json::read(body, "new_password", next);
  });
  if (current.empty() || next.empty()) throw http::ErrorReply(422, "password fields required");

  db::PgPool& pool = *deps.pg;
  std::string hash = kOwnReadFailures([&] { return StoredPasswordHash(pool, claims->ID); });
  if (hash.empty()) throw http::ErrorReply(401, "user not found");
  // Both bcrypt steps in one turn of the password lane, so that a burst of
  // password changes cannot take the request workers from other routes.
  auto broken = ValidatePassword(next);
  bool matches = false;
  std::optional<std::string> next_hash;
  RunPasswordWorkOrBusy(deps, req, [&] {
    matches = BcryptMatches(hash, current);
    if (matches && !broken) next_hash = HashPassword(next);
  });
  if (!matches) throw http::ErrorReply(401, "mevcut şifre hatalı");
  if (broken) throw http::ErrorReply(422, *broken);
  if (!next_hash) throw http::ErrorReply(500, "password hash error");
  kOwnStoreFailures([&] { StoreOwnPassword(pool, claims->ID, *next_hash); });
  // The token in hand works on at once, no longer held to the change.
  authz::ForgetUserStanding(deps, claims->ID);

  std::string token = kOwnTokenFailures([&] { return auth::GenerateToken(ChangedClaims(*claims), deps.settings->jwt_secret); });
  // The session goes on with a new refresh token, as after a login.
  std::string cookie = SessionRefreshCookieOrNone(pool, claims->ID, "password change refresh token");
  if (!cookie.empty()) AddRefreshCookie(req, res, std::move(cookie));
  deps.activity->ForcePasswordChangeCompleted(req.ctx, claims->ID, "self_change");

  json::Writer w;
  w.begin_object();
  w.key("token").string(token);
  w.key("user").begin_object();
  w.key("force_password_change").boolean(false);
  w.key("id").integer(claims->ID);
  w.key("username").string(claims->Username);
  w.end_object();
  w.end_object();
  http::write_json(res, 200, std::move(w).finish());
  logging::logf("✅ FIRST-PASS claims user={} role={}", claims->ID, claims->RoleCode);
}

void AdminResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) throw http::ErrorReply(401, "unauthorized");
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) throw http::ErrorReply(400, "invalid user id");

  // An empty body asks for the configured temporary password; a body that
  // is not JSON is a mistake, not a request for the default.
  std::string password;
  if (!text::trim_space(req.body).empty())
    kPayloadFailures([&] { json::read(json::decode_object(req.body), "password", password); });

  db::PgPool& pool = *deps.pg;
  ResetTarget target = kAdminReadFailures([&] { return ReadResetTarget(pool, *id); });
  if (!target.exists) throw http::ErrorReply(404, "user not found");
  // Otherwise a user with this right but not the administrator role could
  // take over an administrator's account.
  if (target.is_admin && !claims->IsAdmin()) throw http::ErrorReply(403, "forbidden");

  if (password.empty()) password = deps.settings->admin_reset_default_password;
  // Without a temporary password the account would get the hash of an empty
  // text, which no login accepts.
  if (password.empty()) throw http::ErrorReply(400, "password required (ADMIN_RESET_DEFAULT_PASSWORD is not set)");

  std::optional<std::string> hash;
  RunPasswordWorkOrBusy(deps, req, [&] { hash = HashPassword(password); });
  if (!hash) throw http::ErrorReply(500, "password hash error");
  if (!kAdminStoreFailures([&] { return StoreTemporaryPassword(pool, *id, *hash); }))
    throw http::ErrorReply(404, "user not found");
  // The user's tokens in hand now lead to the password change only.
  authz::ForgetUserStanding(deps, *id);

  auditlog::ActivityLog entry;
  entry.ActionType = "ADMIN_PASSWORD_RESET";
  entry.ActionCategory = "security";
  entry.ActionTarget = "mk_dfusr.id";
  entry.IsSuccess = true;
  deps.activity->Write(std::move(entry));
  write_success(res);
}

void SendPasswordResetMailHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  // The base of the link the user will open.
  const std::string& base_url = deps.settings->frontend_url;
  if (text::trim_space(base_url).empty())
    throw http::ErrorReply(500, "FRONTEND_URL is not set: the reset link would lead nowhere");

  int64_t id = http::path_int64(req, "id").value_or(0);
  db::PgPool& pool = *deps.pg;
  std::string email = kMailReadFailures([&] { return ResetMailAddress(pool, id); });
  // No such active user or no address: nothing to send, and the answer
  // does not tell which.
  if (text::trim_space(email).empty()) {
    res.status = 200;
    return;
  }

  ResetToken token = kMailTokenFailures([&] { return CreateResetToken(pool, id); });
  if (!deps.mailer) throw http::ErrorReply(500, "mailer not configured");
  kMailSendFailures([&] { deps.mailer->SendPasswordResetMail(email, ResetLink(base_url, token.plain)); });

  deps.activity->ForcePasswordChangeStarted(req.ctx, id, "admin_reset");
  res.status = 200;
}

void ResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::string token, password;
  kPayloadFailures([&] {
    auto body = json::decode_object(req.body);
    json::read(body, "token", token);
    json::read(body, "password", password);
  });
  if (token.empty() || password.empty()) throw http::ErrorReply(422, "token and password required");
  // The policy first: a refused password must not spend the link.
  if (auto broken = ValidatePassword(password)) throw http::ErrorReply(422, *broken);

  db::PgPool& pool = *deps.pg;
  std::string hash_of_token = HashRefreshToken(token);
  // A cheap look first, so that a dead link costs no bcrypt work: this
  // route is open to anyone.
  auto state = kRedeemReadFailures([&] { return ResetTokenRepository(pool).State(hash_of_token); });
  if (state != ResetTokenState::Usable) throw http::ErrorReply(400, std::string(refusal(state)));

  std::optional<std::string> hash;
  RunPasswordWorkOrBusy(deps, req, [&] { hash = HashPassword(password); });
  if (!hash) throw http::ErrorReply(500, "password hash error");

  Redemption done = kRedeemFailures([&] { return RedeemResetToken(pool, hash_of_token, *hash); });
  if (!done.user) throw http::ErrorReply(400, std::string(refusal(done.refused)));
  authz::ForgetUserStanding(deps, *done.user);

  deps.activity->ForcePasswordChangeCompleted(req.ctx, *done.user, "reset_link");
  write_success(res);
}

}  // namespace korvel::users
