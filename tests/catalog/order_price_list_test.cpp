/*
 * Checks the price of a model at three levels: the query for the newest stored price, the
 * conversion between currencies, and the HTTP handler with its parameters and error answers.
 * load_prices must run before a test that expects stored prices. The conversion test passes the
 * real price query and rates of its own to PriceInCurrency, while the handler test takes the USD
 * rate from the ERP database.
 */
#include "catalog/order_price_list.h"
#include "catalog/product_handlers.h"

#include "app/route_table.h"
#include "base/json_reader.h"
#include "rates/currency_rates.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace korvel::catalog {
namespace {

// Prices of this test only, in the application database: VR99T-PRC-001 has
// an older and a newer USD price in group 1 and newer ones that must be
// ignored (zero, empty, group 2); VR99T-PRC-002 has only an EUR price.
void load_prices() {
  auto& pg = *testing::app_db();
  pg.query("DELETE FROM mmitem WHERE code LIKE 'VR99T-PRC-%'");
  pg.query("INSERT INTO mmitem (code, title) VALUES ('VR99T-PRC-001', 'test'), ('VR99T-PRC-002', 'test')");
  // Items were inserted without an id, so the prices find theirs by joining on the code. Each age
  // is subtracted from the current time, which keeps the order of the prices the same on whatever
  // day the test runs.
  pg.query(
      "INSERT INTO sdprc (mmitem_id, sdprcgrp_id, crn, prc, zlins_dttm)"
      " SELECT i.id, g, c, p, localtimestamp - age::interval FROM (VALUES"
      "  ('VR99T-PRC-001', 1, 'USD', 10.0, '200 days'), ('VR99T-PRC-001', 1, 'USD', 12.5, '30 days'),"
      "  ('VR99T-PRC-001', 1, 'USD', 0.0, '2 days'), ('VR99T-PRC-001', 1, 'USD', NULL, '1 day'),"
      "  ('VR99T-PRC-001', 2, 'USD', 99.0, '1 hour'), ('VR99T-PRC-001', 1, 'EUR', 11.0, '30 days'),"
      "  ('VR99T-PRC-002', 1, 'EUR', 7.5, '10 days')"
      " ) AS t (code, g, c, p, age) JOIN mmitem i ON i.code = t.code");
}

// Among the USD rows, the price of 2 days ago is zero, the one of 1 day ago is NULL and the one of
// an hour ago belongs to group 2. That leaves 12.5 from 30 days ago, which is newer than 10.0 from
// 200 days ago.
TEST(OrderPriceList, NewestPositivePriceOfGroupOneWins) {
  KORVEL_REQUIRE_APP_DB();
  load_prices();
  auto p = GetOrderPriceListB2B(*testing::app_db(), "VR99T-PRC-001", "USD");
  EXPECT_EQ(p.ModelCode, "VR99T-PRC-001");
  EXPECT_EQ(p.CurrencyCode, "USD");
  EXPECT_EQ(p.Price, 12.5);
  EXPECT_EQ(p.PriceGroupID, 1);
  // The date depends on the day of the run, so only its length is checked.
  EXPECT_EQ(p.LastUpdate.size(), 10u);
  try {
    // This model has an EUR price only. The query does not fall back to another currency but
    // throws PriceNotFound.
    GetOrderPriceListB2B(*testing::app_db(), "VR99T-PRC-002", "USD");
    ADD_FAILURE() << "a price was found";
  } catch (const PriceNotFound& e) {
    EXPECT_STREQ(e.what(), "ürün fiyatı bulunamadı: sql: no rows in result set");
  }
}

// The price, or the status and text the price routes answer its failure with.
struct Outcome {
  // The defaults describe success; with another status the price stays at its default values and
  // means nothing.
  int status = 200;
  std::string error;
  OrderPriceListB2B price;
};
// Runs fn and maps its exceptions to the status the routes use. Other exception types pass through
// and fail the test, so a DbError that PriceInCurrency leaves untranslated does not go unnoticed.
template <typename Fn>
Outcome outcome_of(Fn&& fn) {
  try {
    return {200, "", fn()};
  } catch (const InvalidInput& e) {
    return {400, e.what(), {}};
  } catch (const NotFound& e) {
    return {404, e.what(), {}};
  } catch (const Busy& e) {
    return {503, e.what(), {}};
  }
}

// The conversion rules with rates the test chooses (nullopt: no rate).
TEST(OrderPriceList, ConversionRulesAndTheirFailures) {
  KORVEL_REQUIRE_APP_DB();
  load_prices();
  struct Case {
    std::string model, cur;
    std::optional<double> usd_rate, gbp_rate;
    int status;
    std::string error;
    double price, rate;
  } cases[] = {
      {"VR99T-PRC-001", "USD", std::nullopt, std::nullopt, 200, "", 12.5, 1},
      {"VR99T-PRC-001", "EUR", std::nullopt, std::nullopt, 200, "", 11.0, 1},
      {"VR99T-PRC-001", "TRY", 40.0, std::nullopt, 200, "", 500.0, 40.0},
      {"VR99T-PRC-001", "GBP", 40.0, 50.0, 200, "", 10.0, 0.8},
      {"VR99T-PRC-002", "USD", 40.0, 50.0, 404, "USD fiyat bulunamadı", 0, 0},
      {"VR99T-PRC-002", "TRY", 40.0, 50.0, 404, "USD fiyat bulunamadı", 0, 0},
      {"VR99T-PRC-002", "GBP", 40.0, 50.0, 404, "USD fiyat bulunamadı", 0, 0},
      {"VR99T-PRC-001", "TRY", std::nullopt, 50.0, 503, "USD kuru bulunamadı", 0, 0},
      {"VR99T-PRC-001", "GBP", std::nullopt, 50.0, 503, "USD kuru yok", 0, 0},
      {"VR99T-PRC-001", "GBP", 40.0, std::nullopt, 503, "GBP kuru yok", 0, 0},
      {"NO-SUCH-MODEL", "EUR", 40.0, 50.0, 404, "EUR fiyat bulunamadı", 0, 0},
      {"VR99T-PRC-001", "CHF", 40.0, 50.0, 400, "Desteklenmeyen para birimi", 0, 0},
      {"VR99T-PRC-001", "TL", 40.0, 50.0, 400, "Desteklenmeyen para birimi", 0, 0},
      {"VR99T-PRC-001", "USDT", 40.0, 50.0, 400, "Desteklenmeyen para birimi", 0, 0},
  };
  for (const auto& c : cases) {
    auto price = [&](const std::string& m, const std::string& cur) {
      return GetOrderPriceListB2B(*testing::app_db(), m, cur);
    };
    auto rate = [&](const std::string& cur) {
      auto r = cur == "USD" ? c.usd_rate : cur == "GBP" ? c.gbp_rate : std::nullopt;
      // A missing rate arrives as a DbError, which PriceInCurrency has to turn into Busy with a
      // text of its own: 503, because the price exists and only the rate is lacking.
      if (!r) throw db::DbError("kur bilgisi alınamadı: sql: no rows in result set");
      return *r;
    };
    auto a = outcome_of([&] { return PriceInCurrency(c.model, c.cur, price, rate); });
    std::string label = c.model + " " + c.cur;
    EXPECT_EQ(a.status, c.status) << label;
    EXPECT_EQ(a.error, c.error) << label;
    if (c.status != 200) continue;
    EXPECT_DOUBLE_EQ(a.price.Price, c.price) << label;
    // PriceTRY repeats Price in the requested currency, so for GBP both are 10.
    EXPECT_DOUBLE_EQ(a.price.PriceTRY, c.price) << label;
    // RateToTRY is the factor applied to the stored price: 1 for USD and EUR, 40 for TRY, 0.8 for
    // GBP.
    EXPECT_DOUBLE_EQ(a.price.RateToTRY, c.rate) << label;
    EXPECT_EQ(a.price.CurrencyCode, c.cur);
    // The query itself reports group 1 and a date, but the answer of PriceInCurrency does not
    // carry them over.
    EXPECT_EQ(a.price.PriceGroupID, 0);
    EXPECT_EQ(a.price.LastUpdate, "");
    EXPECT_EQ(a.price.BaseCurrency, "");
  }
}

struct Answer {
  int status;
  std::string content_type, body;
};

Answer call(const AppDeps& deps, const std::string& target) {
  auto req = http::make_request("GET", target);
  http::Response res;
  testing::handle(GetOrderPriceListB2BHandler, deps, req, res);
  return {res.effective_status(), res.headers.get("Content-Type"), res.body};
}

TEST(OrderPriceList, BothRoutesAreTheOneHandler) {
  std::map<std::string_view, RouteHandler> bound;
  for (const auto& row : app::route_table())
    if (row.path == "/api/orderpricelistb2b" || row.path == "/api/min-price") bound[row.path] = row.handler;
  // This has to stop the test on a missing route: operator[] below would otherwise add an empty
  // entry for it.
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound["/api/orderpricelistb2b"], &GetOrderPriceListB2BHandler);
  EXPECT_EQ(bound["/api/min-price"], &GetOrderPriceListB2BHandler);
}

TEST(OrderPriceList, LowerCaseTryConvertsTheUsdPriceWithTheUsdRate) {
  KORVEL_REQUIRE_APP_DB();
  KORVEL_REQUIRE_ERP_DB();
  load_prices();
  rates::CurrencyCache cache;
  // The rate in the ERP database is not known beforehand, so it is read here and the expected
  // price worked out from it as 12.5 * usd.
  double usd = rates::GetCachedCurrencyV3(cache, *testing::erp_db(), "USD")->Rate;
  // model/pb and code/currency name the same request
  auto a = call(testing::deps(), "/api/min-price?model=VR99T-PRC-001&pb=try");
  auto b = call(testing::deps(), "/api/orderpricelistb2b?code=VR99T-PRC-001&currency=try");
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.content_type, "application/json");
  EXPECT_EQ(a.body, b.body);
  auto o = json::parse(a.body).as_object();
  EXPECT_EQ(o.at("currencyCode"), "TRY");
  EXPECT_EQ(o.at("modelCode"), "VR99T-PRC-001");
  EXPECT_DOUBLE_EQ(o.at("price").to_number<double>(), 12.5 * usd);
  EXPECT_DOUBLE_EQ(o.at("rateToTRY").to_number<double>(), usd);
  // Comparing the raw text pins the order of the fields, which the parsed object cannot show.
  EXPECT_TRUE(a.body.starts_with("{\"modelCode\":\"VR99T-PRC-001\",\"currencyCode\":\"TRY\",\"price\":")) << a.body;
  EXPECT_EQ(o.at("priceTRY"), o.at("price"));
  EXPECT_EQ(o.at("priceGroupId"), 0);
  EXPECT_EQ(o.at("lastUpdate"), "");
  EXPECT_EQ(o.at("baseCurrency"), "");
}

TEST(OrderPriceList, RequestErrors) {
  struct Case {
    std::string target;
    int status;
    std::string body;
  } cases[] = {
      {"/api/min-price?pb=USD", 400, "Eksik parametre\n"},
      {"/api/min-price?model=VR99T-PRC-001", 400, "Eksik parametre\n"},
      {"/api/min-price?model=VR99T-PRC-001&pb=CHF", 400, "Desteklenmeyen para birimi\n"},
  };
  for (const auto& c : cases) {
    // Empty deps show that these requests are answered from their parameters alone, before a
    // database is needed.
    auto a = call(AppDeps{}, c.target);
    EXPECT_EQ(a.status, c.status) << c.target;
    EXPECT_EQ(a.body, c.body) << c.target;
  }
}

TEST(OrderPriceList, ADatabaseFailureIsAServerErrorNotAMissingPrice) {
  // Nothing listens on port 1: every query fails.
  AppDeps deps{db::PgPool::open("host=127.0.0.1 port=1 user=postgres dbname=reruva2v connect_timeout=2",
                                db::app_pool_options()),
               nullptr, nullptr};
  auto a = call(deps, "/api/min-price?model=VR99T-PRC-001&pb=USD");
  EXPECT_EQ(a.status, 500);
  EXPECT_TRUE(a.body.starts_with("Veritabanı hatası: ")) << a.body;
  // An unreachable database must not read like a model without a price, which would answer 404
  // with this text.
  EXPECT_EQ(a.body.find("fiyat bulunamadı"), std::string::npos) << a.body;
}

}  // namespace
}  // namespace korvel::catalog
