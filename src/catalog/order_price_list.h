#pragma once
// The list price of a model in an order's currency, from the wholesale
// price list of the application database, converted through the ERP's
// cached rates for Turkish lira and pound sterling (GET /api/orderpricelistb2b
// and GET /api/min-price).
#include "base/errors.h"
#include "db/pg.h"

#include <cstdint>
#include <functional>
#include <string>

namespace korvel::catalog {

struct OrderPriceListB2B {
  std::string ModelCode;     // "modelCode"
  std::string CurrencyCode;  // "currencyCode"
  double Price = 0;          // "price"
  int64_t PriceGroupID = 0;  // "priceGroupId"
  std::string LastUpdate;    // "lastUpdate": YYYY-MM-DD
  double RateToTRY = 0;      // "rateToTRY"
  double PriceTRY = 0;       // "priceTRY"
  std::string BaseCurrency;  // "baseCurrency"
};

// The model has no usable price in the currency (as opposed to a failed query).
struct PriceNotFound : db::DbError {
  using db::DbError::DbError;
};

// The newest positive price of model in currency in price group 1. Throws
// PriceNotFound "ürün fiyatı bulunamadı: sql: no rows in result set" when
// there is none, and db::DbError when the query fails.
OrderPriceListB2B GetOrderPriceListB2B(db::PgPool& pg, const std::string& model, const std::string& currency);

using PriceLookup = std::function<OrderPriceListB2B(const std::string& model, const std::string& currency)>;
// The rate of a currency in lira; throws when there is none.
using RateLookup = std::function<double(const std::string& currency)>;

// The price of model in cur (already upper-cased): USD and EUR as listed,
// TRY and GBP from the USD price through the rates. Throws InvalidInput
// "Desteklenmeyen para birimi" for another currency (before any look-up),
// NotFound "<currency> fiyat bulunamadı" when the model has no price to
// start from, Busy ("USD kuru bulunamadı", "USD kuru yok", "GBP kuru yok")
// when a rate is missing, since the ERP may have it later; a failed price
// query passes on as it is.
OrderPriceListB2B PriceInCurrency(const std::string& model, const std::string& cur, const PriceLookup& price,
                                  const RateLookup& rate);

std::string OrderPriceListB2BJson(const OrderPriceListB2B& p);

}  // namespace korvel::catalog
