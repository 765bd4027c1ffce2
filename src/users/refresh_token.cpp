/*
 * Makes refresh tokens, keeps their rows in the database and writes the Set-Cookie values that
 * carry them. At a login IssueSessionRefreshToken runs the whole path: generate, store the hash,
 * then put the plain text into the cookie. The repository finds tokens by hash, so one that comes
 * back must go through HashRefreshToken before Consume. Consume reports what became of it and
 * leaves issuing the successor, with the returned family id, to its caller.
 */
#include "users/refresh_token.h"

#include "auditlog/activity_log.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <ctime>
#include <stdexcept>

namespace korvel::users {
namespace {

// Writes the high half of a byte first and keeps leading zeros, so n bytes give exactly 2n
// characters: 0x0A becomes "0a".
std::string to_hex(const unsigned char* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0xF]);
  }
  return out;
}

// RFC 7231 date; written by hand so the process locale cannot change the
// day and month names.
std::string http_date(std::chrono::system_clock::time_point t) {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char buf[64];
  // tm_mon counts from 0 and tm_year from 1900: the epoch has tm_wday 4, tm_mon 0 and tm_year 70,
  // which gives "Thu, 01 Jan 1970 00:00:00 GMT".
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return buf;
}

}  // namespace

RefreshToken GenerateRefreshToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("random source failed");
  RefreshToken t;
  t.plain = to_hex(bytes, sizeof bytes);
  // The digest covers the 64 hex characters, not the 32 raw bytes, because the text is what the
  // cookie brings back.
  t.hash = HashRefreshToken(t.plain);
  return t;
}

std::string HashRefreshToken(std::string_view plain) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(plain.data(), plain.size(), digest, &len, EVP_sha256(), nullptr);
  return to_hex(digest, len);
}

void RefreshTokenRepository::IssueRefreshToken(int64_t user_id, const std::string& hash,
                                               std::chrono::system_clock::time_point expires,
                                               std::optional<int64_t> family) {
  pool_.query(sql::app::refresh_token_insert,
              {db::Param::i64(user_id), db::Param::str(hash), db::Param::str(auditlog::format_timestamptz(expires)),
               family ? db::Param::i64(*family) : db::Param::null()});
}

RefreshUse RefreshTokenRepository::Consume(const std::string& hash) {
  // One statement: the row lock of the UPDATE lets only one of two
  // simultaneous uses see revoked_at still NULL.
  auto rs = pool_.query(sql::app::refresh_token_consume,
                        {db::Param::str(hash), db::Param::i64(kReplayGrace.count())});
  if (rs.empty()) return {};
  const auto& row = rs.rows[0];
  std::string use = row.text(0);
  // Starts as unusable with the ids filled in; a word not matched below returns an empty result
  // instead, so unusable never carries an owner.
  RefreshUse out{RefreshUse::Kind::unusable, row.int64(1), row.int64(2)};
  if (use == "renewed") out.kind = RefreshUse::Kind::renewed;
  else if (use == "spent_recently") out.kind = RefreshUse::Kind::spent_recently;
  else if (use == "replayed") out.kind = RefreshUse::Kind::replayed;
  else return {};
  // Whoever holds the other copy of this token must not renew it either.
  if (out.kind == RefreshUse::Kind::replayed) RevokeFamilyOf(hash);
  return out;
}

void RefreshTokenRepository::RevokeFamilyOf(const std::string& hash) {
  pool_.query(sql::app::refresh_token_revoke_family, {db::Param::str(hash)});
}

void RefreshTokenRepository::RevokeAllForUser(int64_t user_id) {
  pool_.query(sql::app::refresh_token_revoke_all, {db::Param::i64(user_id)});
}

std::string RefreshCookie(const std::string& plain, std::chrono::system_clock::time_point expires) {
  return std::string(kRefreshCookie) + "=" + plain + "; Path=/; Expires=" + http_date(expires) +
         "; HttpOnly; SameSite=Lax";
}

std::string ClearedRefreshCookie() {
  return std::string(kRefreshCookie) + "=; Path=/; Expires=" + http_date(std::chrono::system_clock::time_point{}) +
         "; Max-Age=0; HttpOnly; SameSite=Lax";
}

std::string IssueSessionRefreshToken(db::PgPool& pool, int64_t user_id) {
  RefreshToken token = GenerateRefreshToken();
  auto expires = std::chrono::system_clock::now() + kRefreshTokenLifetime;
  // Row and cookie share one expiry, and the row is written first: when the insert throws, no
  // cookie goes out for a token the database does not hold.
  RefreshTokenRepository(pool).IssueRefreshToken(user_id, token.hash, expires);
  return RefreshCookie(token.plain, expires);
}

}  // namespace korvel::users
