#pragma once
// Shared pieces of the order-write tests: callers with their claims and
// markets, requests to the order handlers, order bodies, and a look at what
// the ERP stand-in holds. Every order the tests create carries a description
// starting with "korvel-test", and TestOrders removes them again.
#include "auth/claims.h"
#include "base/json_reader.h"
#include "orders/order_handlers.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvel::orders::test {

namespace bj = boost::json;

inline const std::string kMarker = "korvel-test";

struct Caller {
  std::string role = "admin";
  std::optional<std::vector<std::string>> markets;  // attached scope (not for admins)
  std::string v3user = "ayse";
  std::string v3group = "300";
};
inline Caller Admin() { return {}; }
inline Caller SalesIn(std::vector<std::string> markets) { return {"sales", std::move(markets)}; }

struct Reply {
  int status = 0;
  std::string content_type;
  std::string body;
  bj::value json() const { return json::parse(body); }
};

inline Reply Call(RouteHandler handler, const std::string& body, const Caller& c = Admin(), const AppDeps& deps = testing::deps(),
                  const std::string& id = "") {
  auto req = http::make_request(id.empty() ? "POST" : "GET", "/api/order", body);
  auto claims = std::make_shared<auth::Claims>();
  claims->ID = 990077;
  claims->Username = "korvel.test";
  claims->RoleCode = c.role;
  claims->V3Username = c.v3user;
  claims->V3UserGroup = c.v3group;
  req.ctx.claims = claims;
  req.ctx.piyasa_codes = c.markets;
  if (!id.empty()) req.ctx.path_vars = {{"id", id}};
  http::Response res;
  testing::handle(handler, deps, req, res);
  return {res.effective_status(), res.headers.get("Content-Type"), res.body};
}

// A line of a variant the demo data holds (VR25Y-GML-001 in BYZ comes in XS..XXL).
inline bj::object Line(const std::string& size, double qty, const std::string& clientKey = "",
                       const std::string& color = "BYZ", const std::string& item = "VR25Y-GML-001") {
  bj::object l{{"ItemCode", item}, {"ColorCode", color}, {"ItemDim1Code", size}, {"Qty1", qty}, {"Price", 10.0},
               {"VatRate", 10.0}, {"LineDescription", kMarker}};
  if (!clientKey.empty()) l["clientKey"] = clientKey;
  return l;
}

inline bj::object Header(const std::string& customer = "IST 1001", const std::string& description = kMarker) {
  return {{"CurrAccCode", customer}, {"Description", description}};
}

inline std::string Body(const bj::object& header, const bj::array& lines) {
  return bj::serialize(bj::object{{"header", header}, {"lines", lines}});
}

inline db::ResultSet Sql(const std::string& sql, const db::Params& params = {}) {
  return testing::erp_db()->query(db::ErpStatement{"test", "", sql}, params);
}
inline int64_t Count(const std::string& sql, const db::Params& params = {}) {
  return Sql(sql, params).rows.front().int64(0);
}

// Removes every order the tests created (and invoice lines pointing at them).
inline void RemoveTestOrders() {
  const std::string lines =
      "SELECT l.OrderLineID FROM dbo.trOrderLine l JOIN dbo.trOrderHeader h USING (OrderHeaderID) "
      "WHERE h.Description LIKE 'korvel-test%'";
  Sql("DELETE FROM dbo.trInvoiceLine WHERE OrderLineID IN (" + lines + ")");
  Sql("DELETE FROM dbo.trOrderLineCurrency WHERE OrderLineID IN (" + lines + ")");
  Sql("DELETE FROM dbo.trOrderLine WHERE OrderHeaderID IN "
      "(SELECT OrderHeaderID FROM dbo.trOrderHeader WHERE Description LIKE 'korvel-test%')");
  Sql("DELETE FROM dbo.trOrderHeader WHERE Description LIKE 'korvel-test%'");
}

class TestOrders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::erp_db()) GTEST_SKIP() << "TEST_ERP_CONN not set";
    RemoveTestOrders();
  }
  void TearDown() override {
    if (testing::erp_db()) RemoveTestOrders();
  }
};

// Creates an order as the admin and returns the answer's object.
inline bj::object Create(const bj::object& header, const bj::array& lines) {
  auto r = Call(CreateOrderHandler, Body(header, lines));
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json().as_object();
}

// The stored lines of an order: upper-case id → (item/colour/size, Qty1), and
// the number of currency rows of each.
struct StoredLine {
  std::string variant;
  double qty;
  int64_t currency_rows;
};
inline std::map<std::string, StoredLine> StoredLines(const std::string& orderID) {
  std::map<std::string, StoredLine> out;
  auto rs = Sql("SELECT upper(l.OrderLineID::text), l.ItemCode || '/' || l.ColorCode || '/' || l.ItemDim1Code, l.Qty1,"
                " (SELECT count(*) FROM dbo.trOrderLineCurrency c WHERE c.OrderLineID = l.OrderLineID)"
                " FROM dbo.trOrderLine l WHERE l.OrderHeaderID = $1",
                {db::Param::str(orderID)});
  for (const auto& row : rs.rows) out[row.text(0)] = {row.text(1), row.f64(2), row.int64(3)};
  return out;
}

inline std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace korvel::orders::test
