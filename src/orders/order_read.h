#pragma once
// Reading one whole order (header and lines) from the ERP.
#include "base/errors.h"
#include "db/erp.h"
#include "db/result.h"
#include "orders/order_records.h"
#include "orders/order_scope.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::orders {

// No such order (or none within the caller's markets); the message is the id.
struct OrderNotFound : NotFound {
  explicit OrderNotFound(std::string_view id) : NotFound(std::string(id)) {}
};

struct Order {
  OrderHeader header;
  std::vector<OrderDetail> lines;  // empty for an order without lines, in SortOrder order
};

// The order with the header identifier id (sent to the database unchanged:
// a text that is no identifier fails there as a database error). Throws
// OrderNotFound, or db::DbError when a query fails or a row cannot be read
// ("line scan error: ..." for a line).
Order GetOrderByID(db::ErpDb& erp, std::string_view id);

// One row of each query read into its record (exposed for tests).
OrderHeader ReadOrderHeaderRow(const db::Row& row);
OrderDetail ReadOrderLineRow(const db::Row& row);

// The order as the caller may see it: one of a customer outside the
// caller's markets is OrderNotFound too.
Order ReadOrderInScope(db::ErpDb& erp, const authz::CallerMarkets& markets, std::string_view id);

// Whether an order header has the identifier (not limited by market).
bool OrderExists(db::ErpDb& erp, std::string_view id);

}  // namespace korvel::orders
