/*
 * Calls the order list and close-ready handlers against real ERP and application databases and
 * compares the JSON they answer with a known set of orders. A test loads the fixture, sends a
 * request for one role and user id through call, and reduces the body with own_orders, so demo
 * orders do not disturb the comparison. Tests that need missing rates or NULL values change the
 * data through a RolledBackErp object and pass that same object to the handler, which has to read
 * what was changed.
 */
#include "orders/order_list.h"
#include "orders/order_list_handlers.h"

#include "base/json_reader.h"
#include "orders/order_list_fixture.h"
#include "support/capture_log.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace korvel::orders {
namespace {

namespace bj = boost::json;
using testing::kUserWithMarket;
using testing::kUserWithoutMarkets;
using testing::request_as;

struct Reply {
  int status;
  std::string content_type, body;
};

Reply call(RouteHandler handler, http::Request req, const AppDeps& deps = testing::deps()) {
  http::Response res;
  testing::handle(handler, deps, req, res);
  return {res.effective_status(), res.headers.get("Content-Type"), res.body};
}

// The fixture's orders in an answer, by number (the demo data's are left out).
std::map<std::string, bj::object> own_orders(const std::string& body) {
  // Keyed by order number, so two rows with the same number collapse into the later one and a
  // duplicate does not show in the map's size. An order with an empty number matches neither
  // prefix and is dropped.
  std::map<std::string, bj::object> out;
  auto list = json::parse(body);
  for (const auto& v : list.as_array()) {
    const auto& o = v.as_object();
    std::string number(o.at("OrderNumber").as_string());
    if (number.starts_with("QO-") || number.starts_with("QX-")) out[number] = o;
  }
  return out;
}

std::set<std::string> numbers(const std::map<std::string, bj::object>& orders) {
  std::set<std::string> out;
  for (const auto& [n, o] : orders) out.insert(n);
  return out;
}

std::string list_target(const std::string& path, const std::string& search) {
  std::string encoded;
  // Every byte is escaped, so blanks, tabs and UTF-8 letters all survive the query string: "iğne"
  // becomes %69%C4%9F%6E%65 and a tab %09. Reading the bytes as unsigned char keeps those above
  // 127 from being formatted as negative numbers.
  for (unsigned char c : search) encoded += fmt::format("%{:02X}", c);
  return search.empty() ? path : path + "?search=" + encoded;
}

// Takes integers as well as fractions: a whole amount such as 150 can parse as an integer, on
// which as_double would throw.
double num(const bj::value& v) { return v.to_number<double>(); }

using Numbers = std::set<std::string>;
const Numbers kAllOwn = {"QO-1", "QO-2", "QO-3", "QO-5", "QO-6", "QO-7", "QX-1"};
const Numbers kMarketQOL = {"QO-1", "QO-2", "QO-3", "QO-5", "QO-6", "QO-7"};

TEST(OrderList, SearchIgnoresCaseAccentsAndTheTurkishI) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  struct Case {
    std::string search;
    Numbers found;
  } cases[] = {
      {"", kAllOwn},
      {"QO-1", {"QO-1"}},
      {"qo-1", {"QO-1"}},                 // letter case of the order number
      {"  QO-1 \t", {"QO-1"}},            // trimmed first
      {"iğne", kMarketQOL},               // İĞNE in the account name, written with a plain i
      {"IGNE", kMarketQOL},               // without the accent
      {"KISLIK", {"QO-2"}},               // kışlık in the description: dotless ı and ş
      {"qol 0002", {"QX-1"}},             // the account code
      {"QO_1", {"QO-1"}},                 // "_" stands for any one character
      {"no such order", {}},
  };
  for (const auto& c : cases) {
    auto r = call(OrderListRoute, request_as("admin", 1, "GET", list_target("/api/orders/list", c.search)));
    ASSERT_EQ(r.status, 200) << c.search << r.body;
    EXPECT_EQ(r.content_type, "application/json; charset=utf-8");
    EXPECT_EQ(numbers(own_orders(r.body)), c.found) << "search: " << c.search;
  }
}

TEST(OrderList, KeepsToTheCallersMarkets) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  struct Case {
    const char* what;
    std::string role;
    int64_t id;
    Numbers found;
    bool only_own;
  } cases[] = {
      {"administrator", "admin", 1, kAllOwn, false},
      {"market QOL, stored as \"qol \"", "sales", kUserWithMarket, kMarketQOL, true},
      {"no markets", "sales", kUserWithoutMarkets, {}, true},
  };
  for (const auto& c : cases) {
    auto r = call(OrderListRoute, request_as(c.role, c.id, "GET", "/api/orders/list"));
    ASSERT_EQ(r.status, 200) << c.what << r.body;
    EXPECT_EQ(numbers(own_orders(r.body)), c.found) << c.what;
    // own_orders would hide a demo order that slipped in from another market, so the raw array is
    // counted as well: 6 for market QOL, 0 without markets. The administrator does get the demo
    // orders and is left out of this check.
    if (c.only_own) EXPECT_EQ(json::parse(r.body).as_array().size(), c.found.size()) << c.what;
  }
  // Nothing to list is an empty list, not null.
  EXPECT_EQ(call(OrderListRoute, request_as("sales", kUserWithoutMarkets, "GET", "/api/orders/list")).body, "[]\n");
}

TEST(OrderList, TotalsPackedShareAndDollarFigures) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto r = call(OrderListRoute, request_as("sales", kUserWithMarket, "GET", "/api/orders/list"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto orders = own_orders(r.body);
  // operator[] adds an empty object for a number that is missing, and at() then throws on it;
  // counting first reports a missing order more plainly.
  ASSERT_EQ(orders.size(), 6u);

  auto list = json::parse(r.body);
  const auto& first = list.as_array().front().as_object();
  std::vector<std::string> keys;
  // Boost.JSON objects keep the order of their keys, so the comparison below covers the sequence
  // of the fields as well as their names.
  for (const auto& kv : first) keys.emplace_back(kv.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"OrderHeaderID", "OrderNumber", "OrderDate", "CurrAccCode",
                                            "CurrAccDescription", "MusteriTemsilcisi", "Piyasa",
                                            "CreditableConfirmedDate", "IsCreditableConfirmed", "DocCurrencyCode",
                                            "TotalAmount", "TotalAmountUSD", "PackedAmount", "PackedUSD",
                                            "PackedRatePct", "Description", "ExchangeRateUSD"}));
  // Newest first.
  EXPECT_EQ(first.at("OrderNumber"), "QO-1");

  const auto& o1 = orders["QO-1"];
  // The rate comes from the answer itself, so the expectations follow whatever the ERP holds: at a
  // rate of 30, the 150 of QO-1 would have to come out as 5 dollars. It is the divisor in the
  // checks below and so must not be 0.
  double usd = num(o1.at("ExchangeRateUSD"));
  EXPECT_GT(usd, 0);
  EXPECT_EQ(o1.at("OrderHeaderID"), "7E570000-0000-4000-8000-000000000001");
  EXPECT_EQ(o1.at("CurrAccDescription"), "KIRMIZI İĞNE TEKSTİL");
  EXPECT_EQ(o1.at("Piyasa"), "TEST PİYASA");
  EXPECT_EQ(o1.at("MusteriTemsilcisi"), "AYŞE YILMAZ");
  EXPECT_EQ(o1.at("IsCreditableConfirmed"), true);
  EXPECT_DOUBLE_EQ(num(o1.at("TotalAmount")), 150);
  EXPECT_DOUBLE_EQ(num(o1.at("PackedRatePct")), 100);  // every line packed
  EXPECT_NEAR(num(o1.at("TotalAmountUSD")), 150 / usd, 1e-9);
  EXPECT_NEAR(num(o1.at("PackedUSD")), 150 / usd, 1e-9);

  EXPECT_NEAR(num(orders["QO-2"].at("PackedRatePct")), 100.0 * 100 / 150, 1e-9);
  EXPECT_DOUBLE_EQ(num(orders["QO-2"].at("PackedAmount")), 100);

  const auto& o3 = orders["QO-3"];  // amounts of 0
  EXPECT_DOUBLE_EQ(num(o3.at("TotalAmount")), 0);
  EXPECT_DOUBLE_EQ(num(o3.at("PackedRatePct")), 0);

  EXPECT_DOUBLE_EQ(num(orders["QO-6"].at("PackedRatePct")), 100);  // the open line has no amounts
  EXPECT_DOUBLE_EQ(num(orders["QO-7"].at("TotalAmountUSD")), 90);   // already in dollars
  EXPECT_DOUBLE_EQ(num(orders["QO-7"].at("PackedUSD")), 0);

  const auto& o5 = orders["QO-5"];  // GBP: through its own rate and the dollar rate
  EXPECT_EQ(o5.at("DocCurrencyCode"), "GBP");
  // The pound rate is not known here, so the ratio is worked out from the total: 104 dollars for
  // 80 pounds would give 1.3. It must exceed 1 because a pound is worth more than a dollar; with
  // the two rates swapped it would fall below. The packed amount has to use the same ratio.
  double ratio = num(o5.at("TotalAmountUSD")) / 80;
  EXPECT_GT(ratio, 1.0);
  EXPECT_NEAR(num(o5.at("PackedUSD")), 80 * ratio, 1e-9);
}

TEST(OrderList, WithoutDollarRateOrdersStayWithEmptyDollarFigures) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto erp = std::make_shared<testing::RolledBackErp>();
  erp->exec("DELETE FROM trExchangeRate WHERE CurrencyCode IN ('USD', 'GBP')");
  AppDeps deps{testing::app_db(), erp, nullptr};

  testing::CaptureLog log;
  for (auto handler : {OrderListRoute, OrderCloseReadyListRoute}) {
    auto r = call(handler, request_as("sales", kUserWithMarket, "GET", "/api/orders/list"), deps);
    ASSERT_EQ(r.status, 200) << r.body;
    auto orders = own_orders(r.body);
    ASSERT_FALSE(orders.empty());
    for (const auto& [n, o] : orders) {
      EXPECT_TRUE(o.at("ExchangeRateUSD").is_null()) << n;
      // QO-7 has nothing packed, so only the plain list returns it; the close-ready pass goes
      // through the other branch alone.
      if (n == "QO-7") {
        EXPECT_DOUBLE_EQ(num(o.at("TotalAmountUSD")), 90);  // needs no rate
      } else {
        EXPECT_TRUE(o.at("TotalAmountUSD").is_null()) << n;
        EXPECT_TRUE(o.at("PackedUSD").is_null()) << n;
      }
    }
  }
  int warnings = 0;
  // The bool adds 1 or 0 to the count. A warning per row would give far more than 2, since the
  // plain list alone returns 6 orders.
  for (const auto& line : log.err()) warnings += line.starts_with("⚠️ USD kuru bulunamadı");
  EXPECT_EQ(warnings, 2);  // one per request, not one per row
}

TEST(OrderList, ForeignOrderWithoutItsOwnRateHasNoDollarTotal) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto erp = std::make_shared<testing::RolledBackErp>();
  // Only the pound rate goes and the dollar rate stays, which separates this case from the
  // previous test: without a dollar rate the figures are null, but with one and no rate for the
  // order's own currency they are 0.
  erp->exec("DELETE FROM trExchangeRate WHERE CurrencyCode = 'GBP'");
  auto r = call(OrderListRoute, request_as("admin", 1, "GET", "/api/orders/list?search=QO-5"),
                AppDeps{testing::app_db(), erp, nullptr});
  auto orders = own_orders(r.body);
  ASSERT_EQ(orders.size(), 1u) << r.body;
  EXPECT_DOUBLE_EQ(num(orders["QO-5"].at("TotalAmountUSD")), 0);
  EXPECT_DOUBLE_EQ(num(orders["QO-5"].at("PackedUSD")), 0);
  EXPECT_GT(num(orders["QO-5"].at("ExchangeRateUSD")), 0);
}

// A NULL in the ERP is read as the nullable rules read it: the order is
// listed with an empty date instead of being left out.
TEST(OrderList, RowsWithNullValuesAreListed) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto erp = std::make_shared<testing::RolledBackErp>();
  erp->exec("UPDATE trOrderHeader SET CreditableConfirmedDate = NULL, OrderDate = NULL WHERE OrderNumber = 'QO-2'");
  testing::CaptureLog log;
  auto r = call(OrderListRoute, request_as("sales", kUserWithMarket, "GET", "/api/orders/list"),
                AppDeps{testing::app_db(), erp, nullptr});
  ASSERT_EQ(r.status, 200);
  auto orders = own_orders(r.body);
  ASSERT_TRUE(orders.contains("QO-2"));
  EXPECT_EQ(orders.at("QO-2").at("CreditableConfirmedDate"), "");
  EXPECT_EQ(orders.at("QO-2").at("OrderDate"), "");
  EXPECT_EQ(numbers(orders).size(), 6u);
  EXPECT_FALSE(log.has_err("SCAN HATASI"));
  // The user in this text is kUserWithMarket and the count is the 6 orders of market QOL, so a
  // change to the fixture's users or orders has to be carried over here.
  EXPECT_TRUE(log.has_err("✅ Order list DONE | user=990901 | search=\"\" | resultCount=6"));
}

// Left out are QO-2 at 66.67 percent, QO-3 with a total of 0 and QO-7 with nothing packed. QO-6
// counts as ready because its open line carries no amounts, which leaves its share at 100.
TEST(OrderList, CloseReadyListsOrdersPackedInFull) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  struct Case {
    const char* what;
    std::string role;
    int64_t id;
    std::string target;
    Numbers found;
  } cases[] = {
      {"administrator", "admin", 1, "/api/orders/close-ready", {"QO-1", "QO-5", "QO-6", "QX-1"}},
      {"market QOL", "sales", kUserWithMarket, "/api/orders/close-ready", {"QO-1", "QO-5", "QO-6"}},
      {"with a search", "sales", kUserWithMarket, "/api/orders/close-ready?search=qo-6", {"QO-6"}},
      {"no markets", "sales", kUserWithoutMarkets, "/api/orders/close-ready", {}},
  };
  for (const auto& c : cases) {
    auto r = call(OrderCloseReadyListRoute, request_as(c.role, c.id, "GET", c.target));
    ASSERT_EQ(r.status, 200) << c.what << r.body;
    EXPECT_EQ(r.content_type, "application/json; charset=utf-8");
    EXPECT_EQ(numbers(own_orders(r.body)), c.found) << c.what;
    auto list = json::parse(r.body);
    for (const auto& v : list.as_array())
      EXPECT_GE(num(v.at("PackedRatePct")), 100) << c.what << v.at("OrderNumber");
  }
}

TEST(OrderList, FailuresAnswerTheFixedMessage) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  auto no_claims = http::make_request("GET", "/api/orders/list");
  testing::CaptureLog log;
  for (auto handler : {OrderListRoute, OrderCloseReadyListRoute}) {
    auto r = call(handler, no_claims);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "Veritabanı hatası\n");
  }
  // The client gets one wording from both handlers; the cause appears only in the log, where the
  // different prefixes tell the two lists apart.
  EXPECT_TRUE(log.has_err("❌ SQL sorgu hatası: unauthorized: claims not found"));
  EXPECT_TRUE(log.has_err("❌ close-ready list query error: unauthorized: claims not found"));
}

}  // namespace
}  // namespace korvel::orders
