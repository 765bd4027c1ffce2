#pragma once
// The order writers: creation of a whole order and update of a stored one,
// each in one ERP transaction that any failure rolls back completely.
#include "base/json_writer.h"
#include "base/errors.h"
#include "db/erp.h"
#include "db/erp_columns.h"
#include "orders/order_records.h"
#include "orders/order_scope.h"
#include "users/mk_user.h"

#include <optional>
#include <string>
#include <vector>

namespace korvel::orders {

// The columns the order writers read inside their transactions: the new
// order number, the locked header, the stored lines (id, closed flag and the
// four variant codes, unnamed) and whether a line is invoiced (0 or 1).
inline constexpr db::ErpColumn kOrderNumberColumns[] = {{"OrderNumber", db::ColumnClass::Text}};
inline constexpr db::ErpColumn kOrderHeaderLockColumns[] = {{"OrderHeaderID", db::ColumnClass::Text},
                                                            {"CurrAccCode", db::ColumnClass::Text}};
inline constexpr db::ErpColumn kStoredLineColumns[] = {
    {"", db::ColumnClass::Text}, {"", db::ColumnClass::Bit},  {"", db::ColumnClass::Text},
    {"", db::ColumnClass::Text}, {"", db::ColumnClass::Text}, {"", db::ColumnClass::Text},
};
inline constexpr db::ErpColumn kLineInvoicedColumns[] = {{"", db::ColumnClass::Integer}};

// One answered line: the client's key exactly as sent and the stored id.
struct OrderLineResult {
  std::string ClientKey;    // "clientKey"
  std::string OrderLineID;  // "orderLineID"
};

struct InsertedOrder {
  std::string OrderHeaderID;  // new, lower-case
  std::string OrderNumber;    // as stored
  std::vector<OrderLineResult> Lines;
};

// Stores header and lines as a new order under a new identifier. A missing,
// blank or "LOCAL-" order number is replaced by the next ERP number. Throws
// Forbidden (its message the customer code) when the order's customer is
// outside the caller's markets, ValidationError for a line whose variant
// does not exist, db::DbError (with the step in its message) for any other
// failure; nothing is stored then.
InsertedOrder InsertOrder(db::ErpDb& erp, const authz::CallerMarkets& markets, OrderHeader header,
                          std::vector<OrderDetail> lines, const std::optional<users::User>& user);

// Applies the full list of lines to the stored order header.OrderHeaderID:
// updates matching lines, inserts new ones, deletes removed ones; closed
// lines are never touched and invoiced lines never deleted. Throws
// OrderNotFound (its message the id as sent) when no such order exists
// within the caller's markets, ValidationError for
// a refused line (unknown variant, invoiced line to delete, a line id of
// another order), db::DbError otherwise; nothing is changed then.
std::vector<OrderLineResult> UpdateOrder(db::ErpDb& erp, const authz::CallerMarkets& markets, const OrderHeader& header,
                                         std::vector<OrderDetail> lines, const std::optional<users::User>& user);

// {"clientKey": ..., "orderLineID": ...} objects of a result list.
void WriteLineResults(json::Writer& w, const std::vector<OrderLineResult>& results);

}  // namespace korvel::orders
