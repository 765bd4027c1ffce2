#pragma once
// Password hashing (bcrypt, cost 10) and the login's password checks.
#include "auth/password_lane.h"
#include "deps/app_deps.h"
#include "users/mk_user.h"

#include <cstdint>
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

// One bcrypt comparison of password against a fixed hash of cost
// kBcryptCost that no password is known for: what a refused login costs
// when there is no hash of the user's to compare with (an unknown name, an
// inactive user, a user without a password), so that every refused login
// takes as long as a wrong password and the time of the answer does not
// tell which names exist. Always false.
bool CompareWithStandInHash(std::string_view password);

// bcrypt comparisons made in this process (BcryptMatches that reached
// bcrypt, CompareWithStandInHash included), for the tests of the above.
uint64_t BcryptComparisons();

// The older table's check: both sides trimmed; a stored bcrypt hash is
// verified by bcrypt, anything else is a plain-text password compared
// byte for byte. No user, or an empty side, is false.
bool CheckPasswordWithLegacy(const User* user, std::string_view typed);

// The same check at the cost of one bcrypt comparison whatever is stored:
// where the check itself compares none (plain text, an empty side), one
// against the stand-in hash is made too, so that a refused older login
// costs what any other refused login costs.
bool CheckPasswordWithLegacyAtBcryptCost(const User* user, std::string_view typed);

// Runs work that hashes passwords (the functions above) in the password
// lane of deps, or on the calling thread when there is none. Work is
// skipped when client_gone (may be empty) says the client has gone.
auth::PasswordLane::Outcome RunPasswordWork(const AppDeps& deps, const std::function<bool()>& client_gone,
                                            std::function<void()> work);

}  // namespace korvel::users
