/*
 * Redeems a password-reset link: it takes a token and a new password from a JSON body and stores
 * the hash of that password. The checks run from cheap to costly: payload, policy, a read of the
 * token's state, then the hashing inside RunPasswordWork. One transaction then consumes the token,
 * writes the hash and revokes the user's open refresh tokens. The activity entry and the success
 * answer come only after the commit.
 */
#include "users/password_handlers.h"

#include "auditlog/activity_log.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "http/reply.h"
#include "users/password.h"
#include "users/password_policy.h"
#include "users/refresh_token.h"
#include "users/reset_token.h"

namespace korvel::users {
namespace {

constexpr std::string_view kUnknown = "reset token invalid";
constexpr std::string_view kExpired = "reset token expired";
constexpr std::string_view kUsed = "reset token already used";

// The default answers Unknown, but a Usable passed in would land there too, so the handler turns
// Usable into Used before its second call.
std::string_view refusal(ResetTokenState state) {
  switch (state) {
    case ResetTokenState::Expired: return kExpired;
    case ResetTokenState::Used: return kUsed;
    default: return kUnknown;
  }
}

}  // namespace

void ResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::string token, password;
  try {
    auto body = json::decode_object(req.body);
    json::read(body, "token", token);
    json::read(body, "password", password);
  } catch (const json::DecodeError&) {
    return http::write_error(res, 400, "invalid payload");
  }
  if (token.empty() || password.empty()) return http::write_error(res, 422, "token and password required");
  // The policy first: a refused password must not spend the link.
  if (auto broken = ValidatePassword(password)) return http::write_error(res, 422, *broken);

  db::PgPool& pool = *deps.pg;
  // Reset tokens are made by GenerateRefreshToken, so the same hash function finds them; changing
  // it would also break links already mailed.
  std::string hash_of_token = HashRefreshToken(token);
  // A cheap look first, so that a dead link costs no bcrypt work: this
  // route is open to anyone.
  try {
    auto state = ResetTokenRepository(pool).State(hash_of_token);
    if (state != ResetTokenState::Usable) return http::write_error(res, 400, refusal(state));
  } catch (const std::exception& e) {
    logging::LogError("password reset read", e.what());
    return http::write_error(res, 500, "password reset failed");
  }

  std::optional<std::string> hash;
  // The lambda fills hash by reference. An outcome other than done is answered as busy; done with
  // hash still empty means that the hashing itself failed.
  if (RunPasswordWork(deps, req, [&] { hash = HashPassword(password); }) != auth::PasswordLane::Outcome::done)
    return WritePasswordLaneBusy(res);
  if (!hash) return http::write_error(res, 500, "password hash error");

  // Token, password and refresh tokens change together or not at all.
  std::optional<int64_t> owner;
  try {
    db::PgTx tx = pool.begin();
    owner = ConsumeResetToken(tx, hash_of_token);
    if (!owner) {
      // Spent or expired since the look above (a simultaneous redemption).
      tx.rollback();
      // The state is read again to choose the text. If it reads Usable although the consume found
      // nothing, the answer is "already used", not the "invalid" of refusal's default.
      auto state = ResetTokenRepository(pool).State(hash_of_token);
      return http::write_error(res, 400, refusal(state == ResetTokenState::Usable ? ResetTokenState::Used : state));
    }
    auto updated = tx.exec(
        "UPDATE mk_dfusr SET password_hash = $1, force_password_change = false, password_updated_at = NOW(), "
        "updated_at = NOW() WHERE id = $2 AND is_active = true RETURNING id",
        {db::Param::str(*hash), db::Param::i64(*owner)});
    // A user deactivated since the mail keeps the link unspent and unusable.
    if (updated.empty()) {
      tx.rollback();
      return http::write_error(res, 400, kUnknown);
    }
    // The filter on revoked_at keeps the original time of tokens that ended earlier.
    tx.exec("UPDATE mk_refresh_tokens SET revoked_at = now() WHERE mk_user_id = $1 AND revoked_at IS NULL",
            {db::Param::i64(*owner)});
    tx.commit();
  } catch (const std::exception& e) {
    logging::LogError("password reset", e.what());
    return http::write_error(res, 500, "password reset failed");
  }

  // owner is set here: the paths without one have returned inside the try block.
  auditlog::ForcePasswordChangeCompleted(req.ctx, *owner, "reset_link");
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::users
