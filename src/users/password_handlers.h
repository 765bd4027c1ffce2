#pragma once
// The routes that change a user's password or prepare its change: the
// user's own change, an administrator's reset to a temporary password, the
// reset mail, and the redemption of a mailed reset link (public).
#include "deps/app_deps.h"

namespace korvel::users {

// POST /api/password/change {"current_password", "new_password"}
void FirstPasswordChangeHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/users/{id}/admin-reset-password {"password"?}
void AdminResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/users/{id}/send-password-mail
void SendPasswordResetMailHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/password/reset {"token", "password"} (public: the link is the credential)
void ResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::users
