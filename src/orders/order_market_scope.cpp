/*
 * Answers administrators from their claims alone, without a query; for everyone else one ERP query
 * with the market filter spliced in decides.
 */
#include "orders/order_market_scope.h"

#include "auth/claims.h"
#include "authz/piyasa_scope.h"

namespace korvel::orders {

bool OrderInCallerScope(db::ErpDb& erp, const http::RequestContext& ctx, const std::string& order_id) {
  auto claims = auth::GetClaimsFromContext(ctx);
  if (claims && claims->IsAdmin()) return true;
  std::string filter = authz::BuildMSSQLPiyasaFilter(ctx, "f.CustomerAtt01");
  auto stmt = db::erp_statement("order_in_piyasa_scope").splice("PIYASA_FILTER", filter);
  auto rs = erp.query(stmt, {db::Param::str(order_id)});
  // No row at all counts as out of scope, just like a first column of 0.
  return !rs.empty() && rs.rows.front().int64(0) > 0;
}

}  // namespace korvel::orders
