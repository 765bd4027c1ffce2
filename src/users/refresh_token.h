#pragma once
// Refresh tokens: 32 random bytes as 64 lower-case hex characters, sent only
// in the HttpOnly cookie "mk_refresh"; the database keeps only their
// SHA-256 digest. Every use consumes the token and issues the next one, of
// the same family: the chain of tokens of one login. A spent token that
// comes back later than kReplayGrace after its use was copied, so it ends
// its whole family: the thief's next refresh and the user's both fail.
// Within kReplayGrace it is only refused: a browser sends its cookie twice
// at once from two tabs, or when two requests meet a 401 together.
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
inline constexpr std::chrono::seconds kReplayGrace{10};
inline constexpr std::string_view kRefreshCookie = "mk_refresh";
inline constexpr std::string_view ErrRefreshTokenInvalid = "refresh token invalid";

struct RefreshToken {
  std::string plain;  // goes to the cookie only
  std::string hash;   // goes to the database only
};

// Throws std::runtime_error when the random source fails.
RefreshToken GenerateRefreshToken();
std::string HashRefreshToken(std::string_view plain);

// What presenting a refresh token came to.
struct RefreshUse {
  enum class Kind {
    renewed,         // it was usable and is spent now: issue the next one
    spent_recently,  // spent within kReplayGrace (or at this moment by another request): refused
    replayed,        // spent longer ago: refused, and its family has been revoked
    unusable,        // expired or never issued: refused
  };
  Kind kind = Kind::unusable;
  int64_t user_id = 0;    // the owner, except for unusable
  int64_t family_id = 0;  // the login's family, except for unusable

  // The owner when the token was renewed.
  std::optional<int64_t> renewed_owner() const {
    return kind == Kind::renewed ? std::optional<int64_t>(user_id) : std::nullopt;
  }
};

class RefreshTokenRepository {
 public:
  explicit RefreshTokenRepository(db::PgPool& pool) : pool_(pool) {}
  // family: the family the token continues; nullopt starts a new one (a login).
  void IssueRefreshToken(int64_t user_id, const std::string& hash, std::chrono::system_clock::time_point expires,
                         std::optional<int64_t> family = std::nullopt);
  // Ends the usable token with this hash in one statement, or tells what
  // became of it; a replay revokes the token's family in a second
  // statement before this returns. Of two simultaneous uses of one token
  // exactly one renews it, and the other is spent_recently, never replayed.
  RefreshUse Consume(const std::string& hash);
  // Every usable token of the family of the token with this hash (nothing
  // when no token has it).
  void RevokeFamilyOf(const std::string& hash);
  void RevokeAllForUser(int64_t user_id);

 private:
  db::PgPool& pool_;
};

// The Set-Cookie value that carries a refresh token:
// "mk_refresh=<token>; Path=/; Expires=<HTTP date>; HttpOnly; SameSite=Lax"
std::string RefreshCookie(const std::string& plain, std::chrono::system_clock::time_point expires);

// The Set-Cookie value that makes the browser forget the refresh cookie
// (the logout): empty, expired long ago and of no age, for browsers that
// read either attribute.
// "mk_refresh=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; HttpOnly; SameSite=Lax"
std::string ClearedRefreshCookie();

// A new token for the user, stored; returns its Set-Cookie value (login
// and the own password change). Throws when the token cannot be generated
// or stored.
std::string IssueSessionRefreshToken(db::PgPool& pool, int64_t user_id);

}  // namespace korvel::users
