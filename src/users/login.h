#pragma once
// The login: user name and password for an access token, a refresh token
// and the user's description. Older users (table dfusr) are migrated into
// mk_dfusr at their first successful login. The outcome says what became
// of the attempt; the route (users/login_handler.h) turns it into its
// answer and into the failed-login counts.
#include "deps/app_deps.h"
#include "users/mk_user.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

// What a successful login hands out.
struct LoginResult {
  MkUser user;  // role id and code filled in where the account row had none
  std::string token;
  // The front-end routes the role may open; nullopt when they could not be read.
  std::optional<std::vector<std::string>> permissions;
  // The Set-Cookie value of the session's first refresh token; empty when
  // none could be issued (the session then ends with the access token).
  std::string refresh_cookie;
};

struct LoginOutcome {
  enum class Kind {
    ok,               // result holds the login
    bad_credentials,  // unknown or inactive user, or a wrong password: one answer for all
    busy,             // the password lane had no room or no start in time, or the client left
    error,            // error holds the answer's text
  };
  Kind kind = Kind::error;
  LoginResult result;
  std::string error;

  static LoginOutcome Ok(LoginResult result) { return {Kind::ok, std::move(result), {}}; }
  static LoginOutcome BadCredentials() { return {Kind::bad_credentials, {}, {}}; }
  static LoginOutcome Busy() { return {Kind::busy, {}, {}}; }
  static LoginOutcome Error(std::string text) { return {Kind::error, {}, std::move(text)}; }
};

// Logs in the user with this (trimmed, not empty) name or e-mail address
// and the password exactly as typed. Password work runs in the password
// lane of deps; client_gone (may be empty) is asked before it starts.
// Failures of the statements the login needs become an error outcome;
// anything else (a failure nobody expects) is thrown.
LoginOutcome Login(const AppDeps& deps, const std::string& username, const std::string& password,
                   const std::function<bool()>& client_gone);

// The login of a user whose password was accepted: role, permissions,
// access token and refresh token (the logic of the former writeLoginResponse).
// An error outcome only when no access token could be made; the token is
// signed under jwt_secret.
LoginOutcome CompleteLogin(db::PgPool& pool, MkUser user, std::string_view jwt_secret);

// The front-end route names the role may open (mkdf_rol_per); nullopt when
// the query failed.
std::optional<std::vector<std::string>> GetPermissionsByRoleID(db::PgPool& pool, int64_t role_id);

}  // namespace korvel::users
