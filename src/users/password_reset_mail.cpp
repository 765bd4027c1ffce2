/*
 * Mails a reset link to the user whose id is in the path. It looks up the address, stores a fresh
 * token's hash, then sends the plain token inside the link. The lookup, the token step and the
 * sending each catch their own exceptions, log them and end the request with their own status.
 */
#include "users/password_handlers.h"

#include "auditlog/activity_log.h"
#include "base/env_files.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "http/params.h"
#include "http/reply.h"
#include "mail/mailer.h"
#include "users/reset_token.h"

namespace korvel::users {

void SendPasswordResetMailHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  // Read per request: the base of the link the user will open.
  std::string base_url = base::env("FRONTEND_URL");
  // Tested before any token is made, so a missing setting leaves no row behind.
  if (text::trim_space(base_url).empty())
    return http::write_error(res, 500, "FRONTEND_URL is not set: the reset link would lead nowhere");

  // A missing or unreadable id becomes 0 and goes through the same lookup; if no row matches, the
  // answer is the plain 200 below.
  int64_t id = http::path_int64(req, "id").value_or(0);
  db::PgPool& pool = *deps.pg;
  std::string email;
  try {
    auto rs = pool.query("SELECT email FROM mk_dfusr WHERE id = $1 AND is_active = true", {db::Param::i64(id)});
    if (!rs.empty() && !rs.rows[0].is_null(0)) email = rs.rows[0].text(0);
  } catch (const std::exception& e) {
    logging::LogError("reset mail read", e.what());
    return http::write_error(res, 500, "user lookup failed");
  }
  // No such active user or no address: nothing to send, and the answer
  // does not tell which.
  if (text::trim_space(email).empty()) {
    res.status = 200;
    return;
  }

  ResetToken token;
  try {
    token = GenerateResetToken();
    // Stored before the mail goes out, so the link can be redeemed as soon as it arrives.
    ResetTokenRepository(pool).Insert(id, token.hash, std::chrono::system_clock::now() + kResetTokenLifetime);
  } catch (const std::exception& e) {
    logging::LogError("reset token store", e.what());
    return http::write_error(res, 500, "reset token could not be stored");
  }

  if (!deps.mailer) return http::write_error(res, 500, "mailer not configured");
  try {
    deps.mailer->SendPasswordResetMail(email, base_url + "/password-reset/" + token.plain);
  } catch (const std::exception& e) {
    logging::LogError("reset mail send", e.what());
    return http::write_error(res, 502, std::string("reset mail could not be sent: ") + e.what());
  }

  // Reached only when the mailer returned without throwing, so a failed send records no started
  // password change.
  auditlog::ForcePasswordChangeStarted(req.ctx, id, "admin_reset");
  res.status = 200;
}

}  // namespace korvel::users
