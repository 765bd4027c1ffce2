#pragma once
// Market scope of single orders: a caller who is not an administrator may
// create, read and update only orders of customers in the caller's markets
// (the customer's market is its attribute 01). Handlers take the caller's
// markets from the request with authz::CallerMarketsOf.
#include "authz/piyasa_filter.h"
#include "db/erp.h"
#include "db/erp_columns.h"

#include <string>

namespace korvel::orders {

// The column CustomerInScope reads: the number of matching rows.
inline constexpr db::ErpColumn kCustomerInScopeColumns[] = {{"", db::ColumnClass::Integer}};

// Whether the customer lies in the caller's markets; always true for an
// administrator. Throws db::DbError when the look-up fails.
bool CustomerInScope(db::ErpDb& erp, const authz::CallerMarkets& markets, const std::string& currAccCode);
bool CustomerInScope(db::ErpTx& tx, const authz::CallerMarkets& markets, const std::string& currAccCode);

}  // namespace korvel::orders
