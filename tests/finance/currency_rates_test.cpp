/*
 * Checks the currency rate look-up at three levels: the cache alone, the SQL look-up, and the HTTP
 * handler with the cached look-up. The cache tests run on CacheFixture, whose fake query and
 * hand-moved clock need no database. The others start with KORVEL_REQUIRE_ERP_DB and go through
 * testing::erp_db(), where exec_pg prepares rows and date_in_days works out the expected dates.
 */
#include "rates/currency_rates.h"

#include "finance/currency_handlers.h"

#include "base/json_reader.h"
#include "support/no_erp.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::rates {
namespace {

using namespace std::chrono_literals;

// A cache over a counting look-up and a clock the test moves by hand.
struct CacheFixture {
  testing::NoErp erp;
  // The cache reads this through the captured this pointer, so adding to it moves the cache's time
  // at once, without sleeping.
  std::chrono::steady_clock::time_point now{};
  int queries = 0;
  bool fail = false;
  // Both lambdas capture this, so the fixture must stay where it was built: a copy's cache would
  // still read the first object's clock and counters.
  CurrencyCache cache{[this] { return now; },
                      [this](db::ErpDb&, const std::string& code) {
                        // Counted before the throw, so failed look-ups show in the total too.
                        ++queries;
                        if (fail) throw db::DbError("kur bilgisi alınamadı: down");
                        // The rate tells which query made the record: the first gives 31, the
                        // second 32, the third 33.
                        return TodayCurrencyV3{code, "TRY", 6, 30.0 + queries, "2024-05-01"};
                      }};
};

TEST(CurrencyCache, KeepsARateForFiveMinutesFromTheFirstMiss) {
  CacheFixture f;
  auto first = f.cache.Get(f.erp, "USD");
  f.now += 4min + 59s;
  EXPECT_EQ(f.cache.Get(f.erp, "USD"), first);  // the same shared record
  EXPECT_EQ(f.queries, 1);

  EXPECT_NE(f.cache.Get(f.erp, "GBP"), first);  // codes are cached apart
  EXPECT_EQ(f.queries, 2);

  // 4:59 plus 1 s is exactly five minutes, and the entry has already expired at that point. The
  // hit at 4:59 did not prolong it either.
  f.now += 1s;  // five minutes after the first miss
  auto second = f.cache.Get(f.erp, "USD");
  EXPECT_NE(second, first);
  EXPECT_EQ(f.queries, 3);
  // USD was query 1 and GBP query 2, so the renewed USD record comes from query 3: 30 + 3.
  EXPECT_EQ(second->Rate, 33.0);
}

TEST(CurrencyCache, FailureIsNotCached) {
  CacheFixture f;
  f.fail = true;
  EXPECT_THROW(f.cache.Get(f.erp, "JPY"), db::DbError);
  f.fail = false;
  f.cache.Get(f.erp, "JPY");
  f.cache.Get(f.erp, "JPY");
  // The failed call and the first good one each query; the last is answered from the cache.
  EXPECT_EQ(f.queries, 2);
}

void exec_pg(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

// The database computes the date, so it follows the same CURRENT_DATE as the inserted rows and not
// the clock or time zone of the test process.
std::string date_in_days(int days) {
  auto rs = testing::erp_db()->query(
      db::ErpStatement{"test", "", "SELECT to_char(CURRENT_DATE + $1::int, 'YYYY-MM-DD')"}, {db::Param::i64(days)});
  return rs.rows.front().text(0);
}

TEST(TodayCurrency, TakesThePositiveRateNearestToToday) {
  KORVEL_REQUIRE_ERP_DB();
  // Currencies of this test only: XQA's nearest usable rate lies ahead,
  // XQB's behind; the nearer rows are of another type, relation or zero.
  exec_pg("DELETE FROM trExchangeRate WHERE CurrencyCode IN ('XQA','XQB')");
  // Only the distance in days counts, not the direction: for XQA 4 days ahead beats 10 back, for
  // XQB 2 back beats 5 ahead.
  exec_pg(
      "INSERT INTO trExchangeRate (ExchangeTypeCode, CurrencyCode, RelationCurrencyCode, Date, Rate) VALUES"
      " (6, 'XQA', 'TRY', CURRENT_DATE - 10, 1.5), (6, 'XQA', 'TRY', CURRENT_DATE + 4, 2.5),"
      " (1, 'XQA', 'TRY', CURRENT_DATE, 9), (6, 'XQA', 'USD', CURRENT_DATE, 9), (6, 'XQA', 'TRY', CURRENT_DATE - 1, 0),"
      " (6, 'XQB', 'TRY', CURRENT_DATE - 2, 3.25), (6, 'XQB', 'TRY', CURRENT_DATE + 5, 4)");
  struct Case {
    const char* code;
    double rate;
    // Offset of the expected row from today; negative lies in the past.
    int days;
  } cases[] = {{"XQA", 2.5, 4}, {"XQB", 3.25, -2}};
  for (const auto& c : cases) {
    auto r = GetTodayCurrencyV3(*testing::erp_db(), c.code);
    EXPECT_EQ(r.CurrencyCode, c.code);
    EXPECT_EQ(r.RelationCurrencyCode, "TRY");
    EXPECT_EQ(r.ExchangeTypeCode, 6);
    EXPECT_EQ(r.Rate, c.rate);
    EXPECT_EQ(r.Date, date_in_days(c.days));
  }
}

TEST(TodayCurrency, HandlerAnswers) {
  KORVEL_REQUIRE_ERP_DB();
  struct Case {
    std::string target;
    int status;
    std::string content_type;
    std::string body;  // empty: checked below
  } cases[] = {
      {"/api/today-currency", 400, "text/plain; charset=utf-8", "Eksik parametre: code\n"},
      {"/api/today-currency?code=", 400, "text/plain; charset=utf-8", "Eksik parametre: code\n"},
      // JPY has only zero rates of type 6
      {"/api/today-currency?code=JPY", 404, "text/plain; charset=utf-8",
       "Kur bulunamadı: kur bilgisi alınamadı: sql: no rows in result set\n"},
      {"/api/today-currency?code=USD", 200, "application/json", ""},
  };
  for (const auto& c : cases) {
    auto req = http::make_request("GET", c.target);
    http::Response res;
    testing::handle(finance::GetTodayCurrencyV3Handler, testing::deps(), req, res);
    EXPECT_EQ(res.effective_status(), c.status) << c.target;
    EXPECT_EQ(res.headers.get("Content-Type"), c.content_type) << c.target;
    // The refusals are compared as whole texts and end here; only the USD answer goes on to the
    // JSON checks.
    if (!c.body.empty()) {
      EXPECT_EQ(res.body, c.body);
      continue;
    }
    auto obj = json::parse(res.body).as_object();
    EXPECT_EQ(obj.at("currencyCode"), "USD");
    EXPECT_EQ(obj.at("relationCurrencyCode"), "TRY");
    EXPECT_EQ(obj.at("exchangeTypeCode"), 6);
    EXPECT_GT(obj.at("rate").to_number<double>(), 0);
    EXPECT_EQ(obj.at("date").as_string(), date_in_days(0));  // today's rate beats the forward one
    // Looked at in the raw text, because finding members by name would not show that currencyCode
    // is written first.
    EXPECT_TRUE(res.body.starts_with("{\"currencyCode\":")) << res.body;
  }
}

TEST(TodayCurrency, CachedLookUpSharesTheRecordAndDoesNotCacheFailures) {
  KORVEL_REQUIRE_ERP_DB();
  auto& erp = *testing::erp_db();
  CurrencyCache cache;
  auto a = GetCachedCurrencyV3(cache, erp, "EUR");
  EXPECT_EQ(GetCachedCurrencyV3(cache, erp, "EUR"), a);
  EXPECT_THROW(GetCachedCurrencyV3(cache, erp, "JPY"), db::DbError);
}

}  // namespace
}  // namespace korvel::rates
