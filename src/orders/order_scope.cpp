#include "orders/order_scope.h"

#include "auth/claims.h"
#include "authz/piyasa_scope.h"
#include "sql/statements.h"

namespace korvel::orders {
namespace {

template <typename Runner>
bool in_scope(Runner& runner, const MarketScope& scope, const std::string& currAccCode) {
  if (scope.unlimited) return true;
  // The filter holds only a column name and the caller's codes as quoted
  // literals; the customer code travels as a parameter.
  auto stmt = db::erp_statement(sql::erp::customer_in_scope).splice("PIYASA_FILTER", scope.filter);
  auto rs = runner.query(stmt, {db::Param::str(currAccCode)});
  return !rs.empty() && rs.rows.front().int64(0) > 0;
}

}  // namespace

MarketScope MarketScopeOf(const http::RequestContext& ctx) {
  if (auth::IsAdmin(auth::GetClaimsFromContext(ctx))) return {true, "1=1"};
  return {false, authz::BuildMSSQLPiyasaFilter(ctx, "f.CustomerAtt01")};
}

bool CustomerInScope(db::ErpDb& erp, const MarketScope& scope, const std::string& currAccCode) {
  return in_scope(erp, scope, currAccCode);
}

bool CustomerInScope(db::ErpTx& tx, const MarketScope& scope, const std::string& currAccCode) {
  return in_scope(tx, scope, currAccCode);
}

}  // namespace korvel::orders
