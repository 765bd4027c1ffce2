#include "users/reset_token.h"

#include "auditlog/activity_log.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "users/refresh_token.h"

namespace korvel::users {

// The same construction as a refresh token: random bytes in hex, stored as
// the SHA-256 digest of that text.
ResetToken GenerateResetToken() {
  RefreshToken t = GenerateRefreshToken();
  return ResetToken{std::move(t.plain), std::move(t.hash)};
}

void ResetTokenRepository::Insert(int64_t user_id, const std::string& hash,
                                  std::chrono::system_clock::time_point expires) {
  pool_.query(sql::app::password_reset_token_insert,
              {db::Param::i64(user_id), db::Param::str(hash), db::Param::str(auditlog::format_timestamptz(expires))});
}

ResetTokenState ResetTokenRepository::State(const std::string& hash) {
  auto rs = pool_.query(sql::app::password_reset_token_state, {db::Param::str(hash)});
  if (rs.empty()) return ResetTokenState::Unknown;
  if (rs.rows[0].boolean(0)) return ResetTokenState::Used;
  if (rs.rows[0].boolean(1)) return ResetTokenState::Expired;
  return ResetTokenState::Usable;
}

std::optional<int64_t> ConsumeResetToken(db::PgTx& tx, const std::string& hash) {
  // The row lock of the UPDATE lets only one of two simultaneous
  // redemptions see used_at still NULL.
  auto rs = tx.exec(sql::app::password_reset_token_consume, {db::Param::str(hash)});
  if (rs.empty()) return std::nullopt;
  return rs.rows[0].int64(0);
}

}  // namespace korvel::users
