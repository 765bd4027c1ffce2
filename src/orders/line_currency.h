#pragma once
// The money of an order line, kept in trOrderLineCurrency: one row in the
// line's document currency and, for any other currency than "TRY", a second
// row in Turkish lira with the amounts converted by the line's rate. Values
// the client already computed (the line's money fields) override each step.
#include "db/erp.h"
#include "orders/order_records.h"

#include <string>

namespace korvel::orders {

// The amounts of the document-currency row.
struct LineCurrencyAmounts {
  std::string currency;  // document currency ("TRY" when empty)
  std::string relation;  // relation currency
  double rate = 1;       // above 0
  double priceVI = 0, amountVI = 0, basePrice = 0, amountBase = 0;
  double lDis = 0, tDis = 0, taxBase = 0, pct = 0, vat = 0, vatDeducation = 0, net = 0;
};

// The computation alone, without writing: cur, rate, price, qty, line and
// total discount %, VAT rate % and the line's override fields.
LineCurrencyAmounts ComputeLineCurrency(std::string cur, double rate, double price, double qty, double lDis,
                                        double tDis, double vatRate, const OrderDetail& line);

// Computes and writes (MERGE) the line's currency rows inside tx. The error
// of a failed write is thrown unchanged.
void upsertLineCurrency(db::ErpTx& tx, const std::string& lineID, const std::string& cur, double rate, double price,
                        double qty, double lDis, double tDis, double vatRate, const OrderDetail& line,
                        const std::string& auditUser);

}  // namespace korvel::orders
