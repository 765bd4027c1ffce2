/*
 * Lets a signed-in user replace the password by proving the current one, and keeps the session
 * going. The handler reads the stored hash, does the bcrypt work in the password lane and stores
 * the new hash with the force flag cleared. It then revokes the old refresh tokens and issues a
 * new access token and refresh token. Refusals come before the update; after it, a failed
 * revocation or refresh token is only logged.
 */
#include "users/password_handlers.h"

#include "auditlog/activity_log.h"
#include "auth/token.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "http/reply.h"
#include "users/claims_from_user.h"
#include "users/password.h"
#include "users/password_policy.h"
#include "users/refresh_token.h"

namespace korvel::users {
namespace {

// An empty result covers a missing row, a null hash and a failed query alike; the handler answers
// 401 to all three, and the log tells the query failure apart.
std::string stored_hash(db::PgPool& pool, int64_t id) {
  try {
    auto rs = pool.query("SELECT password_hash FROM mk_dfusr WHERE id = $1", {db::Param::i64(id)});
    if (!rs.empty() && !rs.rows[0].is_null(0)) return rs.rows[0].text(0);
  } catch (const std::exception& e) {
    logging::LogError("password change read", e.what());
  }
  return {};
}

// The caller's identity as the token states it, with the change done.
auth::Claims changed_claims(const auth::Claims& caller) {
  auth::Claims c = caller;
  // The caller's token may still carry the flag; copied as it is, the new token would go on saying
  // that a change is due.
  c.ForcePasswordChange = false;
  return IssuedNow(std::move(c), auth::kAccessTokenLifetime);
}

}  // namespace

void FirstPasswordChangeHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");

  std::string current, next;
  try {
    auto body = json::decode_object(req.body);
    json::read(body, "current_password", current);
    json::read(body, "new_password", next);
  } catch (const json::DecodeError&) {
    return http::write_error(res, 400, "invalid payload");
  }
  if (current.empty() || next.empty()) return http::write_error(res, 422, "password fields required");

  db::PgPool& pool = *deps.pg;
  std::string hash = stored_hash(pool, claims->ID);
  if (hash.empty()) return http::write_error(res, 401, "user not found");
  // Both bcrypt steps in one turn of the password lane, so that a burst of
  // password changes cannot take the request workers from other routes.
  auto broken = ValidatePassword(next);
  bool matches = false;
  std::optional<std::string> next_hash;
  if (RunPasswordWork(deps, req, [&] {
        matches = BcryptMatches(hash, current);
        // A wrong current password or a rejected new one skips the costly second hash.
        if (matches && !broken) next_hash = HashPassword(next);
      }) != auth::PasswordLane::Outcome::done)
    return WritePasswordLaneBusy(res);
  // The current password is judged first: if it is wrong, the answer is 401 even when the new one
  // also breaks the policy.
  if (!matches) return http::write_error(res, 401, "mevcut şifre hatalı");
  if (broken) return http::write_error(res, 422, *broken);
  if (!next_hash) return http::write_error(res, 500, "password hash error");
  try {
    pool.query(
        "UPDATE mk_dfusr SET password_hash = $1, force_password_change = false, password_updated_at = NOW(), "
        "updated_at = NOW() WHERE id = $2",
        {db::Param::str(*next_hash), db::Param::i64(claims->ID)});
  } catch (const std::exception& e) {
    logging::LogError("password change update", e.what());
    return http::write_error(res, 500, "password update failed");
  }
  // The new password is already stored, so a failure here is logged and the request goes on rather
  // than reporting a failed change.
  try {
    RefreshTokenRepository(pool).RevokeAllForUser(claims->ID);
  } catch (const std::exception& e) {
    logging::LogError("password change revoke", e.what());
  }

  std::string token;
  try {
    token = auth::GenerateToken(changed_claims(*claims));
  } catch (const std::exception& e) {
    logging::LogError("password change token", e.what());
    // This 500 does not undo the change: the new password already holds.
    return http::write_error(res, 500, "token generation failed");
  }
  // The old refresh tokens are gone with the old password; the session goes
  // on with a new one, as after a login.
  try {
    // Must come after the revocation, which covers the user's tokens and would otherwise take the
    // new one too.
    IssueSessionRefreshToken(res, pool, claims->ID);
  } catch (const std::exception& e) {
    logging::LogError("password change refresh token", e.what());
  }
  auditlog::ForcePasswordChangeCompleted(req.ctx, claims->ID, "self_change");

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

}  // namespace korvel::users
