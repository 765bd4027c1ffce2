/*
 * Answers the product, stock and price look-ups of an order line over HTTP. A handler checks its
 * caller or parameters first, runs the look-up inside a failure table, then logs where needed and
 * writes JSON. Refusals are thrown outside the tables, so they keep their own status instead of
 * becoming the table's 500. The handlers keep no state of their own; the database handles and the
 * rate cache come from AppDeps.
 */
#include "catalog/product_handlers.h"

#include "auth/claims.h"
#include "base/log.h"
#include "catalog/order_inventory.h"
#include "catalog/order_price_list.h"
#include "catalog/product_lookups.h"
#include "http/failures.h"
#include "rates/currency_rates.h"

#include <algorithm>

namespace korvel::catalog {
namespace {

const http::FailureTable kListFailures{{http::Caught::any, 500, "Ürün listesi alınamadı: {}"}};
// The reply and the log line differ in wording here, so both texts are given; the tables with a
// single text leave the second out.
const http::FailureTable kDetailFailures{
    {http::Caught::any, 500, "Veri okuma hatası: {}", "❌ Ürün detayları alınamadı: {}"}};
const http::FailureTable kColorFailures{{http::Caught::any, 500, "Renk listesi alınamadı: {}"}};
const http::FailureTable kColorSizeFailures{
    {http::Caught::any, 500, "SQL hatası: {}", "❌ [COLORSIZE] DB sorgu hatası: {}"}};
const http::FailureTable kSecondColorFailures{
    {http::Caught::any, 500, "2. renk listesi alınamadı: {}", "❌ DB sorgu hatası: {}"}};
const http::FailureTable kInventoryFailures{
    {http::Caught::any, 500, "SQL hatası: {}", "❌ [ORDERINV] SQL çalıştırılamadı: {}"}};
// The three specific kinds carry a message already worded for the user and pass it on as it is.
// The general entry stands last, so that it covers only what they leave.
const http::FailureTable kPriceFailures{
    {http::Caught::invalid_input, 400, "{}"},
    {http::Caught::not_found, 404, "{}"},
    {http::Caught::busy, 503, "{}"},
    {http::Caught::any, 500, "Veritabanı hatası: {}", "[MINPRICE] {}"},
};

void require_claims(const http::Request& req) {
  // Throwing ends the handler at once, so callers put this first, before any parameter is read or
  // any query is sent.
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
}

// The query parameter as sent, or one space when it is missing or empty:
// colour parameters travel that way and the statements trim them back to
// empty.
std::string QueryOrSpace(const http::Request& req, std::string_view name) {
  std::string value = req.query(name);
  // Only an empty value is replaced; a value that already consists of blanks goes through as sent.
  return value.empty() ? " " : value;
}

std::string upper_ascii(std::string s) {
  // Letters are moved by 32, as from 'u' (117) to 'U' (85), without asking the locale. The
  // unsigned parameter keeps bytes of multi-byte characters out of the range test's way, so they
  // stay unchanged.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return s;
}

}  // namespace

void GetProductListHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  // The result is fetched completely before anything is written, so a failing query can still
  // become a clean error reply.
  auto list = kListFailures([&] { return GetProductList(*deps.erp); });
  http::write_json(res, 200, ProductListJson(list));
}

void GetProductDetailHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  std::string code = req.query("code");
  // The parameter is tested as sent, so a code of blanks passes and is left to the query.
  if (code.empty()) throw http::ErrorReply(400, "Eksik parametre: code");
  auto detail = kDetailFailures([&] { return GetProductDetail(*deps.erp, code); });
  http::write_json(res, 200, ProductDetailJson(detail));
}

void GetProductColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  std::string code = req.query("code");
  if (code.empty()) throw http::ErrorReply(400, "Eksik parametre: code gerekli");
  // Two kinds of failure part here: a row that cannot be read is logged and left out of a list
  // that still answers 200, while a failed query goes to the table and becomes a 500.
  auto list = kColorFailures([&] {
    return GetProductColors(*deps.erp, code, [](const std::string& err) { logging::logf("Satır okunamadı: {}", err); });
  });
  logging::logf("✅ [1.COLOR] {} -> {} kayıt", code, list.size());
  http::write_json(res, 200, ProductColorsJson(list));
}

void GetProductColorSizesHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  std::string code = req.query("code");
  if (code.empty()) throw http::ErrorReply(400, "Eksik parametre: code gerekli");
  std::string color = QueryOrSpace(req, "color");
  std::string color2 = QueryOrSpace(req, "color2");
  // The debug format puts quotes around the values, so the single space standing for a missing
  // colour stays visible in the log.
  logging::logf("🎨 [COLORSIZE] İstek alındı -> code={:?} | color={:?} | color2={:?}", code, color, color2);

  auto list = kColorSizeFailures([&] {
    return GetProductColorSizes(*deps.erp, code, color, color2, [](const std::string& err) {
      logging::logf("⚠️ [COLORSIZE] Satır okunamadı: {}", err);
    });
  });
  logging::logf("✅ [COLORSIZE] {} / {} / {} -> {} kayıt döndü", code, color, color2, list.size());
  http::write_json(res, 200, ProductColorSizesJson(list));
}

void GetProductSecondColorsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  require_claims(req);
  std::string code = req.query("code");
  std::string color = req.query("color");
  // Unlike in the size look-up, the first colour is required here, so an absent one is refused
  // rather than sent on as a space.
  if (code.empty() || color.empty()) throw http::ErrorReply(400, "Eksik parametre: code ve color gerekli");
  logging::logf("🎨 [2.COLOR] İstek alındı -> code={} color={}", code, color);

  auto list = kSecondColorFailures([&] {
    return GetProductSecondColors(*deps.erp, code, color,
                                  [](const std::string& err) { logging::logf("⚠️ Satır okunamadı: {}", err); });
  });
  logging::logf("✅ [2.COLOR] {} / {} -> {} kayıt döndü", code, color, list.size());
  http::write_json(res, 200, ProductSecondColorsJson(list));
}

void GetOrderInventoryHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string code = req.query("code");
  if (code.empty()) throw http::ErrorReply(400, "Eksik parametre: code gerekli");
  std::string color = QueryOrSpace(req, "color");
  std::string color2 = QueryOrSpace(req, "color2");
  logging::logf("🎨 [ORDERINV] İstek alındı -> code={:?} | color={:?} | color2={:?}", code, color, color2);

  // The statement has a time limit, and a cancelled one surfaces as an exception, so it takes the
  // same 500 path as other query failures.
  auto rows = kInventoryFailures([&] {
    return GetOrderInventory(*deps.erp, code, color, color2, [](const std::string& err) {
      logging::logf("⚠️ [ORDERINV] Scan hatası: {}", err);
    });
  });
  logging::logf("✅ [ORDERINV] {} / {} / {} -> {} kayıt döndü", code, color, color2, rows.size());
  http::write_json(res, 200, InventoryJson(rows));
}

void GetOrderPriceListB2BHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string model = req.query("model");
  // Each value has two accepted names. The second is read only when the first is missing or empty,
  // so model wins over code and currency over pb.
  if (model.empty()) model = req.query("code");
  std::string currency = req.query("currency");
  if (currency.empty()) currency = req.query("pb");
  if (model.empty() || currency.empty()) throw http::ErrorReply(400, "Eksik parametre");

  // PriceInCurrency compares codes exactly, so "usd" must become "USD" here or it would be refused
  // as unsupported.
  std::string cur = upper_ascii(currency);
  logging::outf("💰 [MINPRICE] model={} cur={}", model, cur);

  auto price = kPriceFailures([&] {
    // Prices come from PostgreSQL and rates from the cache backed by the ERP. The rate function is
    // called only for TRY and GBP, so USD and EUR requests need no rate. An exception thrown while
    // fetching a rate counts as a missing rate and ends as a 503.
    return PriceInCurrency(
        model, cur, [&](const std::string& m, const std::string& c) { return GetOrderPriceListB2B(*deps.pg, m, c); },
        [&](const std::string& c) { return rates::GetCachedCurrencyV3(*deps.rate_cache, *deps.erp, c)->Rate; });
  });
  // Rounding to two decimals applies to this log line alone; the reply is written from the
  // unrounded value.
  logging::outf("✅ [MINPRICE] {} → {:.2f} {}", model, price.Price, cur);
  http::write_json(res, 200, OrderPriceListB2BJson(price), "application/json");
}

}  // namespace korvel::catalog
