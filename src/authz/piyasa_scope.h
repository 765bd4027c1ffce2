#pragma once
// The market scope of a request: the route guard attaches the caller's
// market codes to the request context, and handlers hand them to feature
// code as CallerMarkets (the SQL fragments: piyasa_filter.h).
#include "authz/piyasa_cache.h"
#include "authz/piyasa_filter.h"
#include "http/message.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

// The market scope the route guard attached to the request, or an empty
// list when none is attached.
std::vector<std::string> GetPiyasaCodesFromCtx(const http::RequestContext& ctx);

// The caller of the request: an administrator, or the attached codes.
CallerMarkets CallerMarketsOf(const http::RequestContext& ctx);

inline std::string BuildMSSQLPiyasaFilter(const http::RequestContext& ctx, std::string_view column) {
  return BuildMSSQLPiyasaFilter(CallerMarketsOf(ctx), column);
}

// The route guard's last step: for a caller who is not an administrator,
// stores the caller's market codes (from the cache) in req.ctx.piyasa_codes.
// A failed look-up attaches nothing (market-limited lists then come back
// empty).
void AttachPiyasaScope(http::Request& req, PiyasaCache& cache, db::PgPool& pool);

}  // namespace korvel::authz
