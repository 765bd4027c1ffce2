#pragma once
// The routes that change a user's password or prepare its change: the
// user's own change, an administrator's reset to a temporary password, the
// reset mail, and the redemption of a mailed reset link (public). The work
// itself: users/password_change.h, users/password_reset.h.
#include "deps/app_deps.h"
#include "http/failures.h"
#include "http/message.h"

#include <functional>

namespace korvel::users {

// POST /api/password/change {"current_password", "new_password"}
void FirstPasswordChangeHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/users/{id}/admin-reset-password {"password"?}
void AdminResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/users/{id}/send-password-mail
void SendPasswordResetMailHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/password/reset {"token", "password"} (public: the link is the credential)
void ResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res);

// The answer when password work could not run: 503 with a short text and
// a Retry-After, so clients back off instead of piling on, held back for
// REFUSED_LOGIN_PAUSE_MS so that those who do not cannot flood.
http::ErrorReply PasswordLaneBusy(const AppDeps& deps);

// Runs password work in the lane of deps (users/password.h) for this
// request; throws PasswordLaneBusy() when it did not run.
void RunPasswordWorkOrBusy(const AppDeps& deps, const http::Request& req, std::function<void()> work);

}  // namespace korvel::users
