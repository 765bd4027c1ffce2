#pragma once
// The two ERP reads of the order form.
#include "authz/piyasa_filter.h"
#include "db/erp.h"
#include "orders/order_form.h"

#include <string>
#include <vector>

namespace korvel::orders {

// Throws db::DbError when the order is missing ("sql: no rows in result
// set"), a text column is NULL, or the query fails.
OrderFormHeader getOrderHeaderFromDB(db::ErpDb& erp, const std::string& order_id);
// The header as the caller may see it: an order of a customer outside the
// caller's markets fails exactly like one that does not exist.
OrderFormHeader ReadOrderFormHeaderInScope(db::ErpDb& erp, const authz::CallerMarkets& markets,
                                           const std::string& order_id);
// The lines in line order; throws db::DbError when the query or a row read fails.
std::vector<OrderLineRaw> getOrderLinesFromDB(db::ErpDb& erp, const std::string& order_id);

}  // namespace korvel::orders
