/*
 * Fetches an application token from the token endpoint and reuses it until it is due for renewal.
 * Token holds the mutex through the whole exchange, so callers arriving meanwhile wait and then
 * find the new token in place. A failed fetch leaves token_ and renew_at_ untouched, and the next
 * call tries again.
 */
#include "mail/token_source.h"

#include "base/json_reader.h"
#include "mail/http_post.h"
#include "mail/mailer.h"

namespace korvel::mail {

std::string TokenSource::Token(Clock::time_point deadline) {
  std::lock_guard lock(mutex_);
  // Read after the lock is taken, so time spent waiting for another caller's fetch counts against
  // the deadline.
  auto now = Clock::now();
  if (!token_.empty() && now < renew_at_) return token_;

  auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
  if (limit.count() <= 0) throw MailError("token: time limit reached");
  std::string form = "grant_type=client_credentials&client_id=" + FormValue(credentials_.client_id) +
                     "&client_secret=" + FormValue(credentials_.client_secret) +
                     "&scope=" + FormValue(credentials_.scope);
  PostReply reply;
  try {
    reply = HttpPost(credentials_.token_url, {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"},
                     form, limit);
  } catch (const MailError& e) {
    throw MailError(std::string("token: ") + e.what());
  }
  // The token endpoint's error text (error and error_description) names
  // the cause without echoing the secret.
  if (reply.status != 200) throw MailError("token: " + reply.status_line + ": " + reply.body);

  std::string access_token;
  int64_t expires_in = 0;
  try {
    auto body = json::decode_object(reply.body);
    json::read(body, "access_token", access_token);
    json::read(body, "expires_in", expires_in);
  } catch (const std::exception& e) {
    throw MailError(std::string("token: unreadable answer: ") + e.what());
  }
  if (access_token.empty()) throw MailError("token: answer without access_token");
  token_ = std::move(access_token);
  // With expires_in 3600 and renew_before 60 the token is reused for 3540 s after the answer. With
  // expires_in at 60 or less it serves this call only, and the next one fetches again.
  renew_at_ = Clock::now() + std::chrono::seconds(expires_in) - credentials_.renew_before;
  return token_;
}

}  // namespace korvel::mail
