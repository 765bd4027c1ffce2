#pragma once
// GET /api/orderpricelistb2b and GET /api/min-price (one handler): the list
// price of a model in an order's currency, from the wholesale price list of
// the application database, converted through the ERP's cached rates for
// Turkish lira and pound sterling.
#include "db/pg.h"
#include "deps/app_deps.h"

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

// The answer of the price routes: a record, or a status with its message.
struct PriceAnswer {
  int status = 200;
  std::string error;
  OrderPriceListB2B price;
};

using PriceLookup = std::function<OrderPriceListB2B(const std::string& model, const std::string& currency)>;
// The rate of a currency in lira; throws when there is none.
using RateLookup = std::function<double(const std::string& currency)>;

// The price of model in cur (already upper-cased): USD and EUR as listed,
// TRY and GBP from the USD price through the rates.
PriceAnswer PriceInCurrency(const std::string& model, const std::string& cur, const PriceLookup& price,
                            const RateLookup& rate);

std::string OrderPriceListB2BJson(const OrderPriceListB2B& p);

void GetOrderPriceListB2BHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::catalog
