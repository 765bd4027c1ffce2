/*
 * Does the database side of a password change, with hashes the callers have already computed. Both
 * store functions write the hash and then call EndSessionsAndResetLinks on the same transaction,
 * so a failure before the commit leaves the old password and its sessions as they were. A refresh
 * token for the continuing session must be issued after that commit, because the store revokes the
 * user's refresh tokens.
 */
#include "users/password_change.h"

#include "auth/token.h"
#include "base/log.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "users/claims_from_user.h"
#include "users/refresh_token.h"

namespace korvel::users {

void EndSessionsAndResetLinks(db::PgTx& tx, int64_t user_id) {
  tx.exec(sql::app::refresh_token_revoke_all, {db::Param::i64(user_id)});
  tx.exec(sql::app::password_reset_token_drop_open, {db::Param::i64(user_id)});
}

std::string StoredPasswordHash(db::PgPool& pool, int64_t user_id) {
  auto rs = pool.query(sql::app::password_own_hash, {db::Param::i64(user_id)});
  // A null hash and a missing row both give an empty string, which the user's own change refuses
  // before any bcrypt work.
  if (!rs.empty() && !rs.rows[0].is_null(0)) return rs.rows[0].text(0);
  return {};
}

void StoreOwnPassword(db::PgPool& pool, int64_t user_id, const std::string& hash) {
  db::PgTx tx = pool.begin();
  tx.exec(sql::app::password_own_store, {db::Param::str(hash), db::Param::i64(user_id)});
  EndSessionsAndResetLinks(tx, user_id);
  tx.commit();
}

auth::Claims ChangedClaims(const auth::Claims& caller) {
  auth::Claims c = caller;
  c.ForcePasswordChange = false;
  return IssuedNow(std::move(c), auth::kAccessTokenLifetime);
}

std::string SessionRefreshCookieOrNone(db::PgPool& pool, int64_t user_id, std::string_view scope) {
  // Best effort: the old refresh tokens are gone with the old password;
  // without a new one the session ends with its access token.
  try {
    return IssueSessionRefreshToken(pool, user_id);
  } catch (const std::exception& e) {
    logging::LogError(scope, e.what());
    return {};
  }
}

ResetTarget ReadResetTarget(db::PgPool& pool, int64_t user_id) {
  auto rs = pool.query(sql::app::password_admin_reset_target, {db::Param::i64(user_id)});
  if (rs.empty()) return {};
  return {true, rs.rows[0].boolean(0)};
}

bool StoreTemporaryPassword(db::PgPool& pool, int64_t user_id, const std::string& hash) {
  db::PgTx tx = pool.begin();
  auto rs = tx.exec(sql::app::password_admin_reset_store, {db::Param::str(hash), db::Param::i64(user_id)});
  // No returned row means that no user took the hash, so there are no sessions or links to end.
  if (rs.empty()) {
    tx.rollback();
    return false;
  }
  EndSessionsAndResetLinks(tx, user_id);
  tx.commit();
  return true;
}

}  // namespace korvel::users
