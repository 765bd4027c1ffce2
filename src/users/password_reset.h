#pragma once
// The reset link: mailed to a user on an administrator's request, and
// redeemed once for a new password (users/reset_token.h: the tokens).
// Database failures throw db::DbError.
#include "users/reset_token.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

// The address of the active user; empty when there is no such active user
// or it has none.
std::string ResetMailAddress(db::PgPool& pool, int64_t user_id);

// A new reset token for the user, stored with its expiry. Throws also
// when the random source fails.
ResetToken CreateResetToken(db::PgPool& pool, int64_t user_id);

// The link the user opens: "<base_url>/password-reset/<token>".
std::string ResetLink(std::string_view base_url, std::string_view plain_token);

// Redeems the reset token with this hash for the password hash: token,
// password, refresh tokens and the user's other open reset links change
// together or not at all. user is the
// user whose password changed; without it, refused says why the token was
// not usable (Unknown, Expired or Used).
struct Redemption {
  std::optional<int64_t> user;
  ResetTokenState refused = ResetTokenState::Unknown;
};
Redemption RedeemResetToken(db::PgPool& pool, const std::string& token_hash, const std::string& password_hash);

}  // namespace korvel::users
