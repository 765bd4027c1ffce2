/*
 * Issues and redeems mailed reset links. CreateResetToken stores only the token's hash with its
 * expiry, while the plain text goes back to the caller for ResetLink. RedeemResetToken later takes
 * the same hash and, in one transaction, spends the token, stores the password and ends the old
 * sessions.
 */
#include "users/password_reset.h"

#include "db/pg.h"
#include "sql/statements.h"
#include "users/password_change.h"

namespace korvel::users {

std::string ResetMailAddress(db::PgPool& pool, int64_t user_id) {
  auto rs = pool.query(sql::app::password_reset_mail_address, {db::Param::i64(user_id)});
  if (!rs.empty() && !rs.rows[0].is_null(0)) return rs.rows[0].text(0);
  return {};
}

ResetToken CreateResetToken(db::PgPool& pool, int64_t user_id) {
  ResetToken token = GenerateResetToken();
  ResetTokenRepository(pool).Insert(user_id, token.hash, std::chrono::system_clock::now() + kResetTokenLifetime);
  return token;
}

std::string ResetLink(std::string_view base_url, std::string_view plain_token) {
  return std::string(base_url) + "/password-reset/" + std::string(plain_token);
}

Redemption RedeemResetToken(db::PgPool& pool, const std::string& token_hash, const std::string& password_hash) {
  db::PgTx tx = pool.begin();
  // Spent inside the transaction, so that the rollback for a missing user gives the token back.
  std::optional<int64_t> owner = ConsumeResetToken(tx, token_hash);
  if (!owner) {
    // Spent or expired since the caller looked (a simultaneous redemption).
    tx.rollback();
    auto state = ResetTokenRepository(pool).State(token_hash);
    // The token was just refused, so a second look that still says Usable is reported as Used.
    return {std::nullopt, state == ResetTokenState::Usable ? ResetTokenState::Used : state};
  }
  auto updated = tx.exec(sql::app::password_reset_store, {db::Param::str(password_hash), db::Param::i64(*owner)});
  // A user deactivated since the mail keeps the link unspent and unusable.
  if (updated.empty()) {
    tx.rollback();
    return {std::nullopt, ResetTokenState::Unknown};
  }
  EndSessionsAndResetLinks(tx, *owner);
  tx.commit();
  return {owner, ResetTokenState::Usable};
}

}  // namespace korvel::users
