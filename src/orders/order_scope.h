#pragma once
// Market scope of single orders: a caller who is not an administrator may
// create, read and update only orders of customers in the caller's markets
// (the customer's market is its attribute 01).
#include "db/erp.h"
#include "http/message.h"

#include <string>

namespace korvel::orders {

struct MarketScope {
  bool unlimited = false;  // administrators
  std::string filter;      // the market condition on f.CustomerAtt01 otherwise
};

// The caller's scope from the request context (claims and attached markets).
MarketScope MarketScopeOf(const http::RequestContext& ctx);

// Whether the customer lies in the scope; always true when unlimited.
// Throws db::DbError when the look-up fails.
bool CustomerInScope(db::ErpDb& erp, const MarketScope& scope, const std::string& currAccCode);
bool CustomerInScope(db::ErpTx& tx, const MarketScope& scope, const std::string& currAccCode);

}  // namespace korvel::orders
