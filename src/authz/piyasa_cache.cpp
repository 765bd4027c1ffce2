/*
 * Reads a user's market codes from the table and keeps them per user, so that repeated requests
 * within an entry's lifetime cost no query.
 */
#include "authz/piyasa_cache.h"

#include "db/pg.h"
#include "sql/statements.h"


namespace korvel::authz {

std::vector<std::string> GetUserPiyasaCodes(db::PgPool& pool, int64_t user_id) {
  db::ResultSet rs;
  try {
    rs = pool.query(sql::app::piyasa_user_codes, {db::Param::i64(user_id)});
  } catch (const db::DbError& e) {
    // The callers' logs and answers have always named the market read.
    throw db::DbError(std::string("pg piyasa query error: ") + e.what(), e.sqlstate);
  }
  std::vector<std::string> codes;
  for (const auto& row : rs.rows) {
    // A NULL code names no market and is left out; a user with only such rows gets an empty list.
    if (row.is_null(0)) continue;
    codes.push_back(row.text(0));
  }
  return codes;
}

std::vector<std::string> PiyasaCache::Get(db::PgPool& pool, int64_t user_id) {
  return codes_.FindOrRead(user_id, [&] { return GetUserPiyasaCodes(pool, user_id); });
}

void PiyasaCache::Clear(int64_t user_id) { codes_.Erase(user_id); }

std::shared_ptr<PiyasaCache> NewPiyasaCache() { return std::make_shared<PiyasaCache>(); }

}  // namespace korvel::authz
