#include "orders/order_rates.h"

#include "base/log.h"
#include "base/utf8.h"
#include "rates/currency_rates.h"

#include <map>
#include <optional>

namespace korvel::orders {
namespace {

// The day's rate, or none. A failed look-up counts as no rate: the write
// goes on with 1 and FillLineRates logs it, rather than refusing an order
// over a rate the request may not even need.
std::optional<double> day_rate(db::ErpDb& erp, const std::string& code) {
  try {
    double r = rates::GetTodayCurrencyV3(erp, code).Rate;
    if (r > 0) return r;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::string currency_of(const NullString& code) {
  std::string c = code.valid ? std::string(text::trim_space(code.value)) : "";
  return c.empty() ? "TRY" : c;
}

}  // namespace

HeaderRate OrderHeaderRate(db::ErpDb& erp, const OrderHeader& header) {
  HeaderRate out;
  const auto& cur = header.DocCurrencyCode;
  if (cur.valid && cur.value != "TRY") {
    auto r = day_rate(erp, cur.value);
    out = r ? HeaderRate{*r, true} : HeaderRate{1, false};
  }
  if (header.ExchangeRate.valid) out = {header.ExchangeRate.value, header.ExchangeRate.value > 0};
  return out;
}

void FillLineRates(db::ErpDb& erp, const OrderHeader& header, const HeaderRate& headerRate,
                   std::vector<OrderDetail>& lines) {
  std::string headerCurrency = currency_of(header.DocCurrencyCode);
  std::map<std::string, std::optional<double>> looked_up;
  for (auto& line : lines) {
    std::string cur = currency_of(line.DocCurrencyCode);
    if (cur == "TRY" || (line.PriceExchangeRate.valid && line.PriceExchangeRate.value > 0)) continue;
    std::optional<double> rate;
    if (cur == headerCurrency && headerRate.known) {
      rate = headerRate.rate;
    } else {
      auto it = looked_up.find(cur);
      if (it == looked_up.end()) it = looked_up.emplace(cur, day_rate(erp, cur)).first;
      rate = it->second;
    }
    if (rate) {
      line.PriceExchangeRate = {*rate, true};
    } else {
      // Stored at rate 1 all the same (an order is not refused over a
      // missing rate), so the lira row repeats the foreign figures: said
      // once per line, with the order, for whoever corrects it later.
      logging::logf("⚠️ no exchange rate for {}: order {} line {} stored at rate 1 (TRY amounts equal the {} amounts)",
                    cur, header.OrderHeaderID, line.ClientKey.valid ? line.ClientKey.value : line.OrderLineID, cur);
    }
  }
}

}  // namespace korvel::orders
