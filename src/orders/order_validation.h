#pragma once
// The variant checks of order lines: the guard that refuses one line whose
// variant is not in the ERP (run inside the writes' transactions), the
// batch check that reports every invalid line before an order is saved,
// and the structured refusal the writers answer with status 400.
#include "db/erp.h"
#include "db/erp_columns.h"
#include "orders/order_records.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::orders {

// A refusal of one line, answered as JSON with status 400. Its text is its
// message.
struct ValidationError : std::runtime_error {
  ValidationError(std::string code, std::string message)
      : std::runtime_error(message), Code(std::move(code)), Message(std::move(message)) {}
  std::string Code;     // "code": INVALID_ITEM_VARIANT, ORDER_LINE_INVOICED, ...
  std::string Message;  // "message"
  std::string ClientKey, ItemCode, ColorCode, Dim1, Dim2;  // left out of the JSON when empty
};

// The JSON object with its line break.
std::string ValidationErrorJson(const ValidationError& e);

// One invalid line of the batch check.
struct InvalidVariant {
  int64_t Index = 0;  // position in the request, from 0
  std::string ClientKey, ItemCode, ColorCode, Dim1, Dim2;
  double Qty1 = 0;
  std::string ComboKey;  // left out when empty
  std::string Reason;    // left out when empty
};

// The columns the batch variant check reads. (The single check reads one
// unnamed 1 or 0.)
inline constexpr db::ErpColumn kVariantsMissingColumns[] = {{"i", db::ColumnClass::Integer}};

// Nothing when the line's variant exists; ValidationError
// "INVALID_ITEM_VARIANT" when it does not; a plain db::DbError for an empty
// item code or a failed query.
void ValidateItemVariant(db::ErpTx& tx, const OrderDetail& line);

// Every line with a quantity above 0 whose variant is missing (or whose
// item code is empty). Throws db::DbError on a failed query.
std::vector<InvalidVariant> ValidateOrderVariants(db::ErpDb& erp, const std::vector<OrderDetail>& lines);

// The answer of the batch check: {"invalid": [...], "ok": ...}.
std::string ValidationAnswerJson(const std::vector<InvalidVariant>& invalid);

}  // namespace korvel::orders
