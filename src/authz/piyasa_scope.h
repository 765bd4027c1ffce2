#pragma once
// Market ("piyasa") scoping of ERP queries. A caller who is not an
// administrator sees only rows of customers in one of the caller's markets.
// The fragments built here are the only text ever spliced into ERP
// statements: they contain the column expression given by the calling code
// (never anything from a request) and codes written as SQL string literals
// with every inner single quote doubled.
#include "deps/app_deps.h"
#include "http/message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

// The user's allowed market codes from dfusr_piyasa, cached per user for
// the life of the process (an empty list is cached too). Throws
// db::DbError "pg piyasa query error: ..." when the query fails; nothing is
// cached then.
std::vector<std::string> GetUserPiyasaCodes(db::PgPool& pool, int64_t user_id);

// Drops the user's cached codes so the next look-up reads the table again.
void ClearPiyasaCache(int64_t user_id);

// The market scope the route guard attached to the request, or an empty
// list when none is attached.
std::vector<std::string> GetPiyasaCodesFromCtx(const http::RequestContext& ctx);

// "column IN ('A','B')" with the codes upper-cased (language-neutral: i
// becomes I) and trimmed, blank codes skipped; "1=0" when none remain.
// The caller compares with an upper-cased column, e.g. "UPPER(f2.CustomerAtt01)".
std::string BuildINClause(std::string_view column, const std::vector<std::string>& codes);

// Whose markets a request may see: what feature code is given instead of
// the request (handlers take it from the context with CallerMarketsOf).
struct CallerMarkets {
  bool is_admin = false;              // sees every market
  std::vector<std::string> codes;     // the attached codes otherwise
};
CallerMarkets CallerMarketsOf(const http::RequestContext& ctx);

// The caller's market condition on column: "1=1" for an administrator,
// "1=0" without codes (no market, scope not loaded, no claims), otherwise
// "column IN (...)" with the codes exactly as stored.
std::string BuildMSSQLPiyasaFilter(const CallerMarkets& markets, std::string_view column);
inline std::string BuildMSSQLPiyasaFilter(const http::RequestContext& ctx, std::string_view column) {
  return BuildMSSQLPiyasaFilter(CallerMarketsOf(ctx), column);
}

// The route guard's last step: for a caller who is not an administrator,
// stores the caller's market codes in req.ctx.piyasa_codes. A failed
// look-up attaches nothing (market-limited lists then come back empty).
void AttachPiyasaScope(http::Request& req, db::PgPool& pool);

// POST /api/admin/users/{id}/piyasa-sync: drops the user's cached codes.
void AdminSyncUserPiyasaHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::authz
