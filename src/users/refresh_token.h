#pragma once
// Refresh tokens: 32 random bytes as 64 lower-case hex characters, sent only
// in the HttpOnly cookie "mk_refresh"; the database keeps only their
// SHA-256 digest. Every use consumes the token and issues the next one.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

inline constexpr std::chrono::hours kRefreshTokenLifetime{14 * 24};
inline constexpr std::string_view kRefreshCookie = "mk_refresh";
inline constexpr std::string_view ErrRefreshTokenInvalid = "refresh token invalid";

struct RefreshToken {
  std::string plain;  // goes to the cookie only
  std::string hash;   // goes to the database only
};

// Throws std::runtime_error when the random source fails.
RefreshToken GenerateRefreshToken();
std::string HashRefreshToken(std::string_view plain);

class RefreshTokenRepository {
 public:
  explicit RefreshTokenRepository(db::PgPool& pool) : pool_(pool) {}
  void IssueRefreshToken(int64_t user_id, const std::string& hash, std::chrono::system_clock::time_point expires);
  // Ends the usable token with this hash in one statement and returns its
  // owner; nullopt when no usable token has the hash. Of two simultaneous
  // uses of one token exactly one gets the owner.
  std::optional<int64_t> ConsumeValid(const std::string& hash);
  void RevokeAllForUser(int64_t user_id);

 private:
  db::PgPool& pool_;
};

// The Set-Cookie value that carries a refresh token:
// "mk_refresh=<token>; Path=/; Expires=<HTTP date>; HttpOnly; SameSite=Lax"
std::string RefreshCookie(const std::string& plain, std::chrono::system_clock::time_point expires);

// A new token for the user, stored; returns its Set-Cookie value (login
// and the own password change). Throws when the token cannot be generated
// or stored.
std::string IssueSessionRefreshToken(db::PgPool& pool, int64_t user_id);

}  // namespace korvel::users
