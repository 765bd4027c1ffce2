#pragma once
// The market ("piyasa") codes each user may see, as dfusr_piyasa allows
// them. The route guard reads them on every protected request, so the
// application keeps one PiyasaCache (AppDeps::piyasa_cache) for them.
#include "authz/timed_cache.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

// The user's allowed market codes, read from the table on every call.
// Throws db::DbError "pg piyasa query error: ..." when the query fails.
std::vector<std::string> GetUserPiyasaCodes(db::PgPool& pool, int64_t user_id);

// The codes per user, kept for a short time (see TimedCache: they expire,
// and an administrator's save or a database notification drops them). An
// empty list is kept like any other; a failed read keeps nothing. Safe to
// use from every request thread at once.
class PiyasaCache {
 public:
  explicit PiyasaCache(CacheLimits limits = {}) : codes_("piyasa", limits) {}
  // The user's codes, read with GetUserPiyasaCodes unless a fresh entry is
  // kept. Throws as GetUserPiyasaCodes does.
  std::vector<std::string> Get(db::PgPool& pool, int64_t user_id);
  // Drops the user's codes so the next Get reads the table again.
  void Clear(int64_t user_id);

  TimedCache<int64_t, std::vector<std::string>>& Entries() { return codes_; }

 private:
  TimedCache<int64_t, std::vector<std::string>> codes_;
};

// A new, empty cache: what AppDeps holds (declared there too, so that the
// dependencies need not include this folder).
std::shared_ptr<PiyasaCache> NewPiyasaCache();

}  // namespace korvel::authz
