#include "catalog/order_price_list.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "rates/currency_rates.h"
#include "http/reply.h"

#include <algorithm>
#include <optional>

namespace korvel::catalog {
namespace {

constexpr std::string_view kPriceQuery =
    "SELECT mmitem.code AS ModelCode, sdprc.crn AS CurrencyCode, sdprc.prc AS Price, "
    "sdprc.sdprcgrp_id AS PriceGroupID, TO_CHAR(sdprc.zlins_dttm, 'YYYY-MM-DD') AS LastUpdate "
    "FROM sdprc LEFT JOIN mmitem ON sdprc.mmitem_id = mmitem.id "
    "WHERE mmitem.code = $1 AND sdprc.prc IS NOT NULL AND sdprc.prc > 0 AND sdprc.crn = $2 "
    "AND sdprc.sdprcgrp_id = 1 "
    "ORDER BY sdprc.zlins_dttm DESC LIMIT 1";

std::string upper_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return s;
}

}  // namespace

OrderPriceListB2B GetOrderPriceListB2B(db::PgPool& pg, const std::string& model, const std::string& currency) {
  auto rs = pg.query(kPriceQuery, {db::Param::str(model), db::Param::str(currency)});
  if (rs.empty()) throw PriceNotFound("ürün fiyatı bulunamadı: sql: no rows in result set");
  const auto& row = rs.rows.front();
  OrderPriceListB2B p;
  p.ModelCode = row.text(0);
  p.CurrencyCode = row.text(1);
  p.Price = row.f64(2);
  p.PriceGroupID = row.int64(3);
  p.LastUpdate = row.text(4);
  return p;
}

PriceAnswer PriceInCurrency(const std::string& model, const std::string& cur, const PriceLookup& price,
                            const RateLookup& rate) {
  // Only a missing price is "not found"; a failed query propagates and
  // becomes a server error, so an outage never reads as a missing price.
  auto listed = [&](const std::string& currency) -> std::optional<double> {
    try {
      return price(model, currency).Price;
    } catch (const PriceNotFound&) {
      return std::nullopt;
    }
  };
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
    if (!p) return {404, cur + " fiyat bulunamadı", {}};
    value = *p;
  } else if (cur == "TRY" || cur == "GBP") {
    auto usd_price = listed("USD");
    if (!usd_price) return {404, "USD fiyat bulunamadı", {}};
    auto usd = rate_of("USD");
    if (cur == "TRY") {
      if (!usd) return {503, "USD kuru bulunamadı", {}};
      to_try = *usd;
    } else {
      if (!usd) return {503, "USD kuru yok", {}};
      auto gbp = rate_of("GBP");
      if (!gbp) return {503, "GBP kuru yok", {}};
      to_try = *usd / *gbp;
    }
    value = *usd_price * to_try;
  } else {
    return {400, "Desteklenmeyen para birimi", {}};
  }

  OrderPriceListB2B out;
  out.ModelCode = model;
  out.CurrencyCode = cur;
  out.Price = value;
  out.RateToTRY = to_try;
  out.PriceTRY = value;  // the front-end reads the converted price under both keys
  return {200, "", out};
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

void GetOrderPriceListB2BHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string model = req.query("model");
  if (model.empty()) model = req.query("code");
  std::string currency = req.query("currency");
  if (currency.empty()) currency = req.query("pb");
  if (model.empty() || currency.empty()) return http::write_error(res, 400, "Eksik parametre");

  std::string cur = upper_ascii(currency);
  logging::outf("💰 [MINPRICE] model={} cur={}", model, cur);

  PriceAnswer answer;
  try {
    answer = PriceInCurrency(
        model, cur, [&](const std::string& m, const std::string& c) { return GetOrderPriceListB2B(*deps.pg, m, c); },
        [&](const std::string& c) { return rates::GetCachedCurrencyV3(*deps.rate_cache, *deps.erp, c)->Rate; });
  } catch (const std::exception& e) {
    logging::LogError("MINPRICE", e.what());
    return http::write_error(res, 500, std::string("Veritabanı hatası: ") + e.what());
  }
  if (answer.status != 200) return http::write_error(res, answer.status, answer.error);

  logging::outf("✅ [MINPRICE] {} → {:.2f} {}", model, answer.price.Price, cur);
  http::write_json(res, 200, OrderPriceListB2BJson(answer.price), "application/json");
}

}  // namespace korvel::catalog
