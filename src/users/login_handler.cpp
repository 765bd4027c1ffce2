/*
 * Turns a login request into an attempt and the attempt's outcome into an HTTP answer.
 * LoginHandler decodes the body, asks the throttle whether this address and name are blocked, runs
 * Login, reports the outcome back to the throttle and then answers. A success is written straight
 * to the response, while refusals leave as thrown replies, so no later step runs after one.
 */
#include "users/login_handler.h"

#include "auth/login_throttle.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/url_text.h"
#include "base/utf8.h"
#include "http/client_address.h"
#include "http/failures.h"
#include "http/reply.h"
#include "users/password_handlers.h"
#include "users/refresh_handler.h"

#include <utility>

namespace korvel::users {
namespace {

// One message for every refusal: the answer does not tell which check failed.
constexpr std::string_view kBadCredentials = "Kullanıcı adı veya parola hatalı";
constexpr std::string_view kTooManyFailures = "Çok fazla başarısız giriş denemesi, lütfen daha sonra tekrar deneyin";

const http::FailureTable kBodyFailures{{http::Caught::any, 400, "Geçersiz JSON"}};

struct Credentials {
  std::string username, password;
};

Credentials decode_credentials(std::string_view body) {
  Credentials c;
  boost::json::object obj = json::decode_object(body);
  json::read(obj, "username", c.username);
  json::read(obj, "password", c.password);
  // Only the name is trimmed, so " ali " and "ali" share one throttle count; spaces in a password
  // may belong to it and stay.
  c.username = std::string(text::trim_space(c.username));
  return c;
}

}  // namespace

void RecordLoginOutcome(auth::LoginThrottle* throttle, std::string_view address, std::string_view username,
                        const LoginOutcome& outcome) {
  if (!throttle) return;
  if (outcome.kind == LoginOutcome::Kind::bad_credentials) throttle->record_failure(address, username);
  else if (outcome.kind == LoginOutcome::Kind::ok) throttle->record_success(address, username);
}

void writeLoginResponse(const http::Request& req, http::Response& res, const LoginResult& login) {
  const MkUser& user = login.user;
  if (!login.refresh_cookie.empty()) AddRefreshCookie(req, res, login.refresh_cookie);
  json::Writer w;
  w.begin_object();
  // Null when the routes could not be read, as opposed to the empty list of a role that has none.
  w.key("permissions").strings(login.permissions);
  w.key("token").string(login.token);
  w.key("user").begin_object();
  w.key("email").string(user.Email);
  w.key("force_password_change").boolean(user.ForcePasswordChange);
  w.key("id").integer(user.ID);
  w.key("is_active").boolean(user.IsActive);
  w.key("role_code").string(user.RoleCode);
  w.key("role_id").integer(user.RoleID);
  w.key("username").string(user.Username);
  w.key("v3_usergroup").string(user.V3UserGroup);
  w.key("v3_username").string(user.V3Username);
  w.end_object();
  w.end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void LoginHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  Credentials c = kBodyFailures([&] { return decode_credentials(req.body); });
  // A name of spaces is empty after trimming and ends here too, before the throttle or the
  // database is involved, so it is not counted as a failure.
  if (c.username.empty() || c.password.empty()) throw http::ErrorReply(401, std::string(kBadCredentials));

  std::string address = http::client_ip(req);
  auth::LoginThrottle* throttle = deps.login_throttle.get();
  // Asked before Login, so a blocked attempt costs no look-up or hashing and adds no failure.
  // Retry-After gives the whole window, not the time left of it.
  if (throttle && throttle->blocked(address, c.username))
    throw http::ErrorReply(429, std::string(kTooManyFailures))
        .with_header("Retry-After", std::to_string(throttle->options().window.count()))
        .with_pause(std::chrono::milliseconds(deps.settings->refused_login_pause_ms));

  LoginOutcome outcome = Login(deps, c.username, c.password, req.ctx.client_gone);
  // Must come before the switch: the refusing cases throw, and a wrong password would go
  // uncounted.
  RecordLoginOutcome(throttle, address, c.username, outcome);
  switch (outcome.kind) {
    case LoginOutcome::Kind::ok: return writeLoginResponse(req, res, outcome.result);
    case LoginOutcome::Kind::bad_credentials: throw http::ErrorReply(401, std::string(kBadCredentials));
    case LoginOutcome::Kind::busy: throw PasswordLaneBusy(deps);
    // This text reaches the client as it is; Login fills it with fixed messages and keeps
    // exception details in the log.
    case LoginOutcome::Kind::error: throw http::ErrorReply(500, outcome.error);
  }
}

}  // namespace korvel::users
