#pragma once
// Reading one whole order (header and lines) from the ERP.
#include "base/errors.h"
#include "catalog/product_groups.h"
#include "db/erp.h"
#include "db/erp_columns.h"
#include "db/result.h"
#include "orders/customer_scope_cache.h"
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
// a text that is no identifier fails there as a database error), its lines
// with their product groups from groups. Throws OrderNotFound, or
// db::DbError when a query fails, the product groups cannot be read, or a
// row cannot be read ("line scan error: ..." for a line).
Order GetOrderByID(db::ErpDb& erp, catalog::ProductGroupCache& groups, std::string_view id);

// The columns ReadOrderHeaderRow reads: the header's fields in declaration
// order (VisitOrderHeader), each of the class its field type reads.
std::vector<db::ErpColumn> OrderHeaderColumns();
// The columns ReadOrderLineRow reads. The product groups of a line are not
// among them: they come from the product group cache (WithProductGroups).
inline constexpr db::ErpColumn kOrderLineColumns[] = {
    {"OrderLineID", db::ColumnClass::Text},
    {"SortOrder", db::ColumnClass::Integer},
    {"ItemTypeCode", db::ColumnClass::Integer},
    {"ItemCode", db::ColumnClass::Text},
    {"ColorCode", db::ColumnClass::Text},
    {"ItemDim1Code", db::ColumnClass::Text},
    {"ItemDim2Code", db::ColumnClass::Text},
    {"ItemDim3Code", db::ColumnClass::Text},
    {"Qty1", db::ColumnClass::Decimal},
    {"Qty2", db::ColumnClass::Decimal},
    {"Price", db::ColumnClass::Decimal},
    {"DocCurrencyCode", db::ColumnClass::Text},
    {"RelationCurrencyCode", db::ColumnClass::Text},
    {"PriceExchangeRate", db::ColumnClass::Decimal},
    {"DocPrice", db::ColumnClass::Decimal},
    {"DocAmount", db::ColumnClass::Decimal},
    {"LineDiscount", db::ColumnClass::Decimal},
    {"TotalDiscount", db::ColumnClass::Decimal},
    {"TaxBase", db::ColumnClass::Decimal},
    {"Pct", db::ColumnClass::Decimal},
    {"VatAmount", db::ColumnClass::Decimal},
    {"VatDeducation", db::ColumnClass::Decimal},
    {"NetAmount", db::ColumnClass::Decimal},
    {"LocalPrice", db::ColumnClass::Decimal},
    {"LocalAmount", db::ColumnClass::Decimal},
    {"VatRate", db::ColumnClass::Decimal},
    {"PCTRate", db::ColumnClass::Decimal},
    {"DeliveryDate", db::ColumnClass::DateTime},
    {"PlannedDateOfLading", db::ColumnClass::DateTime},
    {"LineDescription", db::ColumnClass::Text},
    {"IsClosed", db::ColumnClass::Bit},
    {"CreatedUserName", db::ColumnClass::Text},
    {"CreatedDate", db::ColumnClass::DateTime},
    {"LastUpdatedUserName", db::ColumnClass::Text},
    {"LastUpdatedDate", db::ColumnClass::DateTime},
};

// The column OrderExists reads: the number of headers with the id.
inline constexpr db::ErpColumn kOrderExistsColumns[] = {{"", db::ColumnClass::Integer}};

// One row of each query read into its record (exposed for tests).
OrderHeader ReadOrderHeaderRow(const db::Row& row);
OrderDetail ReadOrderLineRow(const db::Row& row);

// Appends line to lines once per product row of its item code, each copy
// with that row's groups; a line whose item has no product row (or no item
// code) once, with its groups NULL. The lines come out as the order lines
// joined to the product function did.
void AppendWithProductGroups(std::vector<OrderDetail>& lines, OrderDetail line,
                             const catalog::ProductGroupIndex& groups);

// The order as the caller may see it: one of a customer outside the
// caller's markets is OrderNotFound too. The customer's scope comes from
// scopes (kept for a bounded time).
Order ReadOrderInScope(db::ErpDb& erp, catalog::ProductGroupCache& groups, CustomerScopeCache& scopes,
                       const authz::CallerMarkets& markets, std::string_view id);

// Whether an order header has the identifier (not limited by market).
bool OrderExists(db::ErpDb& erp, std::string_view id);

}  // namespace korvel::orders
