/*
 * Finds a model's list price in PostgreSQL and works out its price in the order's currency.
 * PriceInCurrency takes both look-ups as functions, so it holds the currency rules without
 * touching a database itself; GetOrderPriceListB2B can serve as its price source once a pool is
 * bound. Failures travel as exception types, which is how a caller tells a missing price from a
 * missing rate or a failed query.
 */
#include "catalog/order_price_list.h"

#include "base/json_writer.h"
#include "sql/statements.h"

#include <optional>

namespace korvel::catalog {

OrderPriceListB2B GetOrderPriceListB2B(db::PgPool& pg, const std::string& model, const std::string& currency) {
  auto rs = pg.query(sql::app::catalog_price_list, {db::Param::str(model), db::Param::str(currency)});
  if (rs.empty()) throw PriceNotFound("ürün fiyatı bulunamadı: sql: no rows in result set");
  const auto& row = rs.rows.front();
  OrderPriceListB2B p;
  // Cells are read by position, so the statement's select list must keep this order. The rate, the
  // lira price and the base currency keep their defaults here.
  p.ModelCode = row.text(0);
  p.CurrencyCode = row.text(1);
  p.Price = row.f64(2);
  p.PriceGroupID = row.int64(3);
  p.LastUpdate = row.text(4);
  return p;
}

OrderPriceListB2B PriceInCurrency(const std::string& model, const std::string& cur, const PriceLookup& price,
                                  const RateLookup& rate) {
  // Only a missing price is "not found"; a failed query propagates and
  // becomes a server error, so an outage never reads as a missing price.
  auto listed = [&](const std::string& currency) -> std::optional<double> {
    // PriceNotFound derives from db::DbError, so catching the base type here would swallow failed
    // queries as well.
    try {
      return price(model, currency).Price;
    } catch (const PriceNotFound&) {
      return std::nullopt;
    }
  };
  // Any failure of the rate look-up means the rate is not there to use.
  auto rate_of = [&](const std::string& currency) -> std::optional<double> {
    try {
      return rate(currency);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };

  double value = 0, to_try = 1;
  if (cur == "USD" || cur == "EUR") {
    auto p = listed(cur);
    if (!p) throw NotFound(cur + " fiyat bulunamadı");
    value = *p;
  } else if (cur == "TRY" || cur == "GBP") {
    // The price comes before the rates, so a model without a dollar price is reported as not found
    // even when the rates are missing too.
    auto usd_price = listed("USD");
    if (!usd_price) throw NotFound("USD fiyat bulunamadı");
    auto usd = rate_of("USD");
    if (cur == "TRY") {
      if (!usd) throw Busy("USD kuru bulunamadı");
      to_try = *usd;
    } else {
      if (!usd) throw Busy("USD kuru yok");
      auto gbp = rate_of("GBP");
      if (!gbp) throw Busy("GBP kuru yok");
      // Both rates are in lira, so the quotient is pounds per dollar: with USD at 40 and GBP at 50
      // the factor is 0.8, and 10 dollars become 8 pounds.
      to_try = *usd / *gbp;
    }
    value = *usd_price * to_try;
  } else {
    throw InvalidInput("Desteklenmeyen para birimi");
  }

  // Built afresh rather than from the listed row, so the price group stays 0 and the date and base
  // currency stay empty.
  OrderPriceListB2B out;
  out.ModelCode = model;
  out.CurrencyCode = cur;
  out.Price = value;
  out.RateToTRY = to_try;
  out.PriceTRY = value;  // the front-end reads the converted price under both keys
  return out;
}

std::string OrderPriceListB2BJson(const OrderPriceListB2B& p) {
  json::Writer w;
  w.begin_object()
      .key("modelCode").string(p.ModelCode)
      .key("currencyCode").string(p.CurrencyCode)
      .key("price").number(p.Price)
      .key("priceGroupId").integer(p.PriceGroupID)
      .key("lastUpdate").string(p.LastUpdate)
      .key("rateToTRY").number(p.RateToTRY)
      .key("priceTRY").number(p.PriceTRY)
      .key("baseCurrency").string(p.BaseCurrency)
      .end_object();
  return std::move(w).finish();
}

}  // namespace korvel::catalog
