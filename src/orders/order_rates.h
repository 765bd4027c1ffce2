#pragma once
// Exchange rates of an order write, looked up before its transaction opens
// so that no lock is held while the rates are read.
#include "db/erp.h"
#include "orders/order_records.h"

#include <vector>

namespace korvel::orders {

struct HeaderRate {
  double rate = 1;
  bool known = true;  // false when no rate was found and 1 stands in for it
};

// The header's rate: 1 for "TRY" or no currency; for another currency the
// day's rate of that currency when one above 0 exists, else 1. A rate in
// the request replaces it, whatever it is.
HeaderRate OrderHeaderRate(db::ErpDb& erp, const OrderHeader& header);

// Fills PriceExchangeRate of every line in a currency other than "TRY"
// whose rate is absent or not above 0: the header's rate when the line is
// in the header's currency, else the day's rate of the line's currency.
// When no rate exists at all the line is left as it is (its amounts are then
// converted with 1) and a warning naming the order (header.OrderHeaderID),
// the line and the currency is logged.
void FillLineRates(db::ErpDb& erp, const OrderHeader& header, const HeaderRate& headerRate,
                   std::vector<OrderDetail>& lines);

}  // namespace korvel::orders
