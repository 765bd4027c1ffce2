#include "authz/piyasa_scope.h"

#include "auth/claims.h"
#include "authz/logged_step.h"

namespace korvel::authz {

std::vector<std::string> GetPiyasaCodesFromCtx(const http::RequestContext& ctx) {
  return ctx.piyasa_codes.value_or(std::vector<std::string>{});
}

CallerMarkets CallerMarketsOf(const http::RequestContext& ctx) {
  if (auth::IsAdmin(auth::GetClaimsFromContext(ctx))) return {true, {}};
  // Without claims the scope was never attached either: no codes.
  return {false, GetPiyasaCodesFromCtx(ctx)};
}

void AttachPiyasaScope(http::Request& req, PiyasaCache& cache, db::PgPool& pool) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims || claims->IsAdmin()) return;
  // Without its scope the request still goes on: market-limited lists then
  // come back empty rather than the whole request failing.
  if (auto codes = BestEffort("[piyasa scope] ", [&] { return cache.Get(pool, claims->ID); }))
    req.ctx.piyasa_codes = std::move(*codes);
}

}  // namespace korvel::authz
