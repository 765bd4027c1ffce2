#include "orders/order_bulk_close.h"
#include "orders/order_list_handlers.h"

#include "base/json_reader.h"
#include "orders/order_list_fixture.h"
#include "support/capture_log.h"

#include <gtest/gtest.h>

namespace korvel::orders {
namespace {

using testing::kUserWithMarket;
using testing::kUserWithoutMarkets;
using testing::request_as;

TEST(OrderBulkClose, CleansTheNumbers) {
  using List = std::vector<std::string>;
  struct Case {
    List in, out;
  } cases[] = {
      {{" QO-1 ", "QO-2"}, {"QO-1", "QO-2"}},
      {{"QO-1", "QO-1"}, {"QO-1"}},
      {{"qo-1", "QO-1"}, {"qo-1"}},  // equal once upper-cased: the first one wins
      {{"", "  ", "\t"}, {}},
      {{"ı-1", "I-1"}, {"ı-1"}},  // the dotless ı upper-cases to I
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanOrderNumbers(c.in), c.out) << ::testing::PrintToString(c.in);
}

struct Header {
  bool closed;
  std::string updated_by;
};

// at(0) throws when no row is found, so a mistyped number fails the test and does not pass as an
// open order.
Header header(const std::string& number) {
  auto rs = testing::erp_db()->query(
      db::ErpStatement{"test", "",
                       "SELECT IsClosed, LastUpdatedUserName FROM trOrderHeader WHERE OrderNumber = '" + number + "'"},
      {});
  return {rs.rows.at(0).boolean(0), rs.rows.at(0).text(1)};
}

http::Response close(const std::string& role, int64_t id, const std::string& body) {
  auto req = request_as(role, id, "POST", "/api/orders/bulk-close", body);
  http::Response res;
  testing::handle(OrderBulkCloseRoute, testing::deps(), req, res);
  return res;
}

TEST(OrderBulkClose, ClosesOnlyFullyPackedOrdersOfTheCallersMarkets) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  // QO-2 is partly packed, QO-3 has no amounts, QX-1 is of another market,
  // NOPE names no order; qo-6 is QO-6 written in lower case.
  auto res = close("sales", kUserWithMarket,
                   R"({"order_numbers": ["QO-1", "qo-1", " QO-2", "QO-3", "QX-1", "NOPE", "qo-6", ""]})");
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  // The eight numbers sent become six after cleaning, and only QO-1 and QO-6 may be closed.
  // "affected" counts orders closed, not numbers asked for.
  EXPECT_EQ(res.body, "{\"affected\":2,\"success\":true}\n");

  struct Expect {
    const char* number;
    bool closed;
  } expects[] = {{"QO-1", true}, {"QO-6", true}, {"QO-2", false}, {"QO-3", false}, {"QX-1", false}, {"QO-5", false}};
  // QO-5 was not in the request and must still be open; the administrator closes it further down.
  for (const auto& e : expects) EXPECT_EQ(header(e.number).closed, e.closed) << e.number;
  // The login name, trimmed; not the ERP audit name.
  EXPECT_EQ(header("QO-1").updated_by, "ayse.test");
  EXPECT_EQ(header("QX-1").updated_by, "V3-TEST");

  // Closed orders are not closed again.
  EXPECT_EQ(close("sales", kUserWithMarket, R"({"order_numbers": ["QO-1"]})").body, "{\"affected\":0,\"success\":true}\n");
  // Without markets nothing is closed; an administrator closes any market's.
  EXPECT_EQ(close("sales", kUserWithoutMarkets, R"({"order_numbers": ["QO-5"]})").body,
            "{\"affected\":0,\"success\":true}\n");
  // Both orders are still open here, which is why the count is 2.
  EXPECT_EQ(close("admin", 1, R"({"order_numbers": ["QX-1", "QO-5"]})").body, "{\"affected\":2,\"success\":true}\n");
  EXPECT_EQ(header("QX-1").updated_by, "admin");
}

// An empty or absent list is refused with 400. A list of blanks passes that check and is empty
// only after cleaning, so it ends as a 500 with a log line.
TEST(OrderBulkClose, RefusesBadRequests) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  struct Case {
    std::string body;
    int status;
    std::string answer;
  } cases[] = {
      {"{", 400, "Geçersiz JSON\n"},
      {R"({"order_numbers": "QO-1"})", 400, "Geçersiz JSON\n"},
      {R"({"order_numbers": [1]})", 400, "Geçersiz JSON\n"},
      {R"({"order_numbers": []})", 400, "order_numbers zorunludur\n"},
      {R"({})", 400, "order_numbers zorunludur\n"},
      {R"({"order_numbers": [" ", ""]})", 500, "Toplu kapatma sırasında hata oluştu\n"},
  };
  testing::CaptureLog log;
  for (const auto& c : cases) {
    auto res = close("sales", kUserWithMarket, c.body);
    EXPECT_EQ(res.effective_status(), c.status) << c.body;
    EXPECT_EQ(res.body, c.answer) << c.body;
  }
  EXPECT_TRUE(log.has_err("❌ bulk close failed: order_numbers is empty"));
  // QO-1 stood in a refused body, as a string where a list belongs, and must not have been closed.
  EXPECT_FALSE(header("QO-1").closed);
}

// Every number becomes a parameter of the closing statement, and SQL Server
// takes at most 2100: 500 numbers are served, more are refused before the
// market look-up or the ERP (neither of which answers here), and nothing
// is closed.
TEST(OrderBulkClose, AtMostFiveHundredNumbers) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto numbers = [](size_t count) {
    std::string body = R"({"order_numbers": ["QO-1")";
    for (size_t i = 1; i < count; ++i) body += ",\"NOPE-" + std::to_string(i) + "\"";
    return body + "]}";
  };
  AppDeps unreachable = testing::deps();
  unreachable.erp = db::open_erp("postgresql://postgres@127.0.0.1:1/varne_v3?connect_timeout=2");
  unreachable.pg = db::PgPool::open("host=127.0.0.1 port=1 user=x dbname=x connect_timeout=2", {1, 0});
  struct Case {
    size_t count;
    int status;
    std::string answer;
  } cases[] = {
      {501, 400, "En fazla 500 sipariş numarası gönderilebilir (501 gönderildi)\n"},
      {5000, 400, "En fazla 500 sipariş numarası gönderilebilir (5000 gönderildi)\n"},
      {500, 200, "{\"affected\":1,\"success\":true}\n"},
  };
  for (const auto& c : cases) {
    auto req = request_as("sales", kUserWithMarket, "POST", "/api/orders/bulk-close", numbers(c.count));
    http::Response res;
    testing::handle(OrderBulkCloseRoute, c.status == 400 ? unreachable : testing::deps(), req, res);
    EXPECT_EQ(res.effective_status(), c.status) << c.count << ": " << res.body;
    EXPECT_EQ(res.body, c.answer) << c.count;
    EXPECT_EQ(header("QO-1").closed, c.status == 200) << c.count;
  }
}

}  // namespace
}  // namespace korvel::orders
