#include "orders/order_scope.h"

#include "sql/statements.h"

namespace korvel::orders {
namespace {

template <typename Runner>
bool in_scope(Runner& runner, const authz::CallerMarkets& markets, const std::string& currAccCode) {
  if (markets.is_admin) return true;
  // The filter holds only a column name and the caller's codes as quoted
  // literals; the customer code travels as a parameter.
  auto stmt = db::erp_statement(sql::erp::customer_in_scope)
                  .splice("PIYASA_FILTER", authz::BuildMSSQLPiyasaFilter(markets, "f.CustomerAtt01"));
  auto rs = runner.query(stmt, {db::Param::str(currAccCode)});
  return !rs.empty() && rs.rows.front().int64(0) > 0;
}

}  // namespace

bool CustomerInScope(db::ErpDb& erp, const authz::CallerMarkets& markets, const std::string& currAccCode) {
  return in_scope(erp, markets, currAccCode);
}

bool CustomerInScope(db::ErpTx& tx, const authz::CallerMarkets& markets, const std::string& currAccCode) {
  return in_scope(tx, markets, currAccCode);
}

}  // namespace korvel::orders
