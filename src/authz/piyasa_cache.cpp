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
    if (row.is_null(0)) continue;
    codes.push_back(row.text(0));
  }
  return codes;
}

std::vector<std::string> PiyasaCache::Get(db::PgPool& pool, int64_t user_id) {
  if (auto codes = codes_.Find(user_id)) return std::move(*codes);
  // The query runs without a lock; two simultaneous misses both read and
  // the later store wins.
  auto ticket = codes_.BeginRead();
  auto codes = GetUserPiyasaCodes(pool, user_id);
  codes_.Store(user_id, codes, ticket);
  return codes;
}

void PiyasaCache::Clear(int64_t user_id) { codes_.Erase(user_id); }

std::shared_ptr<PiyasaCache> NewPiyasaCache() { return std::make_shared<PiyasaCache>(); }

}  // namespace korvel::authz
