#pragma once
// Password hashing (bcrypt, cost 10) and the login's password checks.
#include "auth/password_lane.h"
#include "deps/app_deps.h"
#include "users/mk_user.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::users {

inline constexpr int kBcryptCost = 10;

// A new bcrypt hash of the password exactly as given; nullopt when it
// cannot be hashed (over 72 bytes, a NUL byte, or a failing random source).
std::optional<std::string> HashPassword(std::string_view password);

// Whether hash ($2a$, $2b$ or $2y$) is a bcrypt hash of password.
bool BcryptMatches(std::string_view hash, std::string_view password);

// The older table's check: both sides trimmed; a stored bcrypt hash is
// verified by bcrypt, anything else is a plain-text password compared
// byte for byte. No user, or an empty side, is false.
bool CheckPasswordWithLegacy(const User* user, std::string_view typed);

// Runs work that hashes passwords (the functions above) in the password
// lane of deps, or on the calling thread when there is none. Work is
// skipped when client_gone (may be empty) says the client has gone.
auth::PasswordLane::Outcome RunPasswordWork(const AppDeps& deps, const std::function<bool()>& client_gone,
                                            std::function<void()> work);

}  // namespace korvel::users
