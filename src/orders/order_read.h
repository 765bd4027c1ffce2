#pragma once
// Reading one whole order (header and lines) from the ERP.
#include "db/erp.h"
#include "db/result.h"
#include "orders/order_records.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::orders {

// No header has the identifier.
struct OrderNotFound : std::runtime_error {
  OrderNotFound() : std::runtime_error("not found") {}
};

// The header was read but its lines were not; the header travels with the
// error so a caller may still use it.
struct OrderLinesError : db::DbError {
  OrderLinesError(const std::string& message, OrderHeader h) : db::DbError(message), header(std::move(h)) {}
  OrderHeader header;
};

struct Order {
  OrderHeader header;
  std::vector<OrderDetail> lines;  // empty for an order without lines, in SortOrder order
};

// The order with the header identifier id (sent to the database unchanged:
// a text that is no identifier fails there as a database error). Throws
// OrderNotFound, OrderLinesError, or db::DbError for the header query.
Order GetOrderByID(db::ErpDb& erp, std::string_view id);

// One row of each query read into its record (exposed for tests).
OrderHeader ReadOrderHeaderRow(const db::Row& row);
OrderDetail ReadOrderLineRow(const db::Row& row);

}  // namespace korvel::orders
