// Read → change → update: an order sent back as the read answered it, with
// one quantity changed and one line added, is stored as the read with just
// those changes. Each demo order is copied (under a "korvel-test" copy, so
// the demo data stays as it is) and taken through the round trip.
#include "orders/order_write_support.h"
#include "support/capture_log.h"

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace korvel::orders::test {
namespace {

// The demo orders: the one with open, closed, invoiced and foreign-currency
// lines, the two order-form orders, and orders of the generated demo data.
const char* const kDemoOrders[] = {
    "3f6c2a10-5b7e-4c1d-9a2e-0000000000e1",
    "3f6c2a10-5b7e-4c1d-9a2e-000000000901",
    "3f6c2a10-5b7e-4c1d-9a2e-000000000902",
};

// Every demo order: the ones above and each open order of the generated
// data that has an open line (test copies left aside).
std::vector<std::string> DemoOrders() {
  std::vector<std::string> out(std::begin(kDemoOrders), std::end(kDemoOrders));
  auto rs = Sql("SELECT h.OrderHeaderID::text FROM dbo.trOrderHeader h WHERE h.OrderNumber LIKE '1-WS-3-000%' "
                "AND coalesce(h.Description, '') NOT LIKE 'korvel-test%' AND EXISTS (SELECT 1 FROM dbo.trOrderLine l "
                "WHERE l.OrderHeaderID = h.OrderHeaderID AND NOT coalesce(l.IsClosed, false) AND l.Qty1 > 0) "
                "ORDER BY h.OrderNumber");
  for (const auto& row : rs.rows) out.push_back(row.text(0));
  return out;
}

// A line read without currency rows: Price 0 beside its own price.
bool WithoutCurrencyRows(const bj::object& l) {
  return l.at("Price").to_number<double>() == 0 && l.at("TaxBase").to_number<double>() == 0 &&
         l.at("NetAmount").to_number<double>() == 0 && l.at("DocPrice").to_number<double>() > 0;
}

// The copy's identifier: the demo order's with another first byte.
std::string NewCopyID(const std::string& from) { return "0c" + from.substr(2); }

// Copies an order with its lines, currency rows and invoice lines under a new
// identifier; the copy's description starts with the test marker.
std::string CopyOrder(const std::string& from) {
  const std::string to = NewCopyID(from);
  const db::Params p{db::Param::str(from), db::Param::str(to)};
  Sql("INSERT INTO dbo.trOrderHeader SELECT (jsonb_populate_record(h, jsonb_build_object('orderheaderid', $2::text, "
      "'description', 'korvel-test ' || left(coalesce(h.Description, ''), 180), 'ordernumber', 'KT-' || coalesce(h.OrderNumber, '')))).* "
      "FROM dbo.trOrderHeader h WHERE h.OrderHeaderID = $1::uuid",
      p);
  Sql("INSERT INTO dbo.trOrderLine SELECT (jsonb_populate_record(l, jsonb_build_object('orderlineid', "
      "md5(l.OrderLineID::text || $2), 'orderheaderid', $2::text))).* FROM dbo.trOrderLine l "
      "WHERE l.OrderHeaderID = $1::uuid",
      p);
  Sql("INSERT INTO dbo.trOrderLineCurrency SELECT (jsonb_populate_record(c, jsonb_build_object('orderlineid', "
      "md5(c.OrderLineID::text || $2)))).* FROM dbo.trOrderLineCurrency c JOIN dbo.trOrderLine l "
      "ON l.OrderLineID = c.OrderLineID WHERE l.OrderHeaderID = $1::uuid",
      p);
  Sql("INSERT INTO dbo.trInvoiceLine SELECT (jsonb_populate_record(i, jsonb_build_object('invoicelineid', "
      "md5(i.InvoiceLineID::text || $2), 'orderlineid', md5(i.OrderLineID::text || $2)))).* FROM dbo.trInvoiceLine i "
      "JOIN dbo.trOrderLine l ON l.OrderLineID = i.OrderLineID WHERE l.OrderHeaderID = $1::uuid",
      p);
  return to;
}

bj::object Read(const std::string& id) {
  auto r = Call(GetOrderByIDHandler, "", Admin(), testing::deps(), id);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json().as_object();
}

bool SameValue(const bj::value& a, const bj::value& b) {
  if (a.is_number() && b.is_number()) {
    double x = a.to_number<double>(), y = b.to_number<double>();
    return std::abs(x - y) <= 1e-6 * std::max({1.0, std::abs(x), std::abs(y)});
  }
  return a == b;
}

// Every key of before equal in after, except those listed.
void ExpectSame(const bj::object& before, const bj::object& after, const std::set<std::string>& except,
                const std::string& what) {
  for (const auto& [k, v] : before) {
    std::string key(k);
    if (except.contains(key)) continue;
    ASSERT_TRUE(after.contains(k)) << what << " lost " << key;
    EXPECT_TRUE(SameValue(v, after.at(k))) << what << " " << key << ": " << bj::serialize(v) << " became "
                                           << bj::serialize(after.at(k));
  }
}

const std::set<std::string> kAudit = {"LastUpdatedUserName", "LastUpdatedDate"};
// The amounts of the changed line are computed anew from quantity and price.
const std::set<std::string> kAmounts = {"Qty1", "DocPrice", "DocAmount", "LocalPrice", "LocalAmount",
                                        "TaxBase", "VatAmount", "NetAmount"};

std::map<std::string, bj::object> ByID(const bj::array& lines) {
  std::map<std::string, bj::object> out;
  for (const auto& l : lines) out[Upper(std::string(l.as_object().at("OrderLineID").as_string()))] = l.as_object();
  return out;
}

// A variant of the catalogue the order does not hold yet.
bj::object NewLine(const std::string& orderID, const bj::object& header) {
  auto rs = Sql("SELECT v.ItemCode, v.ColorCode, v.ItemDim1Code, coalesce(v.ItemDim2Code, '') FROM dbo.prItemVariant v "
                "WHERE NOT EXISTS (SELECT 1 FROM dbo.trOrderLine l WHERE l.OrderHeaderID = $1::uuid AND "
                "l.ItemCode = v.ItemCode AND l.ColorCode = v.ColorCode AND l.ItemDim1Code = v.ItemDim1Code AND "
                "coalesce(l.ItemDim2Code, '') = coalesce(v.ItemDim2Code, '')) ORDER BY 1, 2, 3, 4 LIMIT 1",
                {db::Param::str(orderID)});
  const auto& r = rs.rows.front();
  std::string currency(header.at("DocCurrencyCode").as_string());
  return {{"ItemCode", r.text(0)}, {"ColorCode", r.text(1)}, {"ItemDim1Code", r.text(2)}, {"ItemDim2Code", r.text(3)},
          {"Qty1", 2.0}, {"Price", 10.0}, {"VatRate", 10.0}, {"DocCurrencyCode", currency.empty() ? "TRY" : currency},
          {"LineDescription", "eklenen"}, {"clientKey", "new"}};
}

class OrderRoundTrip : public TestOrders {};

TEST_F(OrderRoundTrip, ReadChangeAndSendBackKeepsEverythingElse) {
  for (const std::string& demo : DemoOrders()) {
    SCOPED_TRACE(demo);
    const std::string id = CopyOrder(demo);
    bj::object before = Read(id);
    ASSERT_FALSE(before.empty());
    bj::array lines = before.at("lines").as_array();
    ASSERT_FALSE(lines.empty());

    // One open line gets one more piece: one with currency rows when the
    // order has such a line.
    std::string changed;
    double newQty = 0;
    for (bool with_rows : {true, false}) {
      for (auto& l : lines) {
        auto& o = l.as_object();
        if (!changed.empty() || o.at("IsClosed").as_bool() || o.at("Qty1").to_number<double>() <= 0 ||
            (with_rows && WithoutCurrencyRows(o)))
          continue;
        newQty = o.at("Qty1").to_number<double>() + 1;
        o["Qty1"] = newQty;
        changed = Upper(std::string(o.at("OrderLineID").as_string()));
      }
    }
    ASSERT_FALSE(changed.empty());
    lines.push_back(NewLine(id, before.at("header").as_object()));

    auto r = Call(UpdateOrderHandler, Body(before.at("header").as_object(), lines));
    ASSERT_EQ(r.status, 200) << r.body;
    std::string newID(r.json().as_object().at("lines").as_array().back().as_object().at("orderLineID").as_string());

    bj::object after = Read(id);
    ExpectSame(before.at("header").as_object(), after.at("header").as_object(), kAudit, "header");

    auto was = ByID(before.at("lines").as_array());
    auto now = ByID(after.at("lines").as_array());
    ASSERT_EQ(now.size(), was.size() + 1);
    for (const auto& [lineID, line] : was) {
      ASSERT_TRUE(now.contains(lineID)) << "line " << lineID << " was removed";
      std::set<std::string> except = kAudit;
      if (lineID == changed) except.insert(kAmounts.begin(), kAmounts.end());
      // A line stored without a delivery date gets the day of the write, as
      // an absent delivery date always has.
      if (line.at("DeliveryDate").is_null()) except.insert("DeliveryDate");
      // Currency rows missing before are written now: the line keeps its
      // own price, and its amounts are those of that price.
      if (WithoutCurrencyRows(line)) {
        except.insert(kAmounts.begin(), kAmounts.end());
        except.insert("Price");
        EXPECT_NEAR(now.at(lineID).at("Price").to_number<double>(), line.at("DocPrice").to_number<double>(), 1e-6);
      }
      ExpectSame(line, now.at(lineID), except, "line " + lineID);
    }
    const auto& c = now.at(changed);
    EXPECT_EQ(c.at("Qty1").to_number<double>(), newQty);
    // Quantity × price with VAT: the amounts follow the new quantity.
    const auto& read = was.at(changed);
    double price = WithoutCurrencyRows(read) ? read.at("DocPrice").to_number<double>() : read.at("Price").to_number<double>();
    double vat = c.at("VatRate").to_number<double>();
    double discount = c.at("LineDiscount").to_number<double>();
    EXPECT_NEAR(c.at("NetAmount").to_number<double>(), price * newQty * (1 - discount / 100) * (1 + vat / 100), 1e-6);
    ASSERT_TRUE(now.contains(Upper(newID)));
    EXPECT_EQ(now.at(Upper(newID)).at("Qty1").to_number<double>(), 2);
  }
}

// The read's old amounts sent back with a new quantity are not kept; an
// amount the client did change is.
TEST_F(OrderRoundTrip, UnchangedAmountsFollowQuantityAndChangedOnesStay) {
  const std::string id = CopyOrder(kDemoOrders[0]);
  bj::object before = Read(id);
  bj::array lines = before.at("lines").as_array();
  bj::object* open = nullptr;
  bj::object* other = nullptr;
  for (auto& l : lines) {
    auto& o = l.as_object();
    if (o.at("IsClosed").as_bool()) continue;
    if (!open) open = &o;
    else if (!other) other = &o;
  }
  ASSERT_TRUE(open && other);
  const double price = open->at("Price").to_number<double>();
  (*open)["Qty1"] = 7.0;                 // amounts left as read: stale
  (*other)["Qty1"] = 5.0;
  (*other)["NetAmount"] = 1234.5;        // a figure the client decided
  const std::string openID = Upper(std::string(open->at("OrderLineID").as_string()));
  const std::string otherID = Upper(std::string(other->at("OrderLineID").as_string()));

  auto r = Call(UpdateOrderHandler, Body(before.at("header").as_object(), lines));
  ASSERT_EQ(r.status, 200) << r.body;
  auto now = ByID(Read(id).at("lines").as_array());
  EXPECT_NEAR(now.at(openID).at("NetAmount").to_number<double>(), price * 7 * 1.1, 1e-6);
  EXPECT_NEAR(now.at(openID).at("DocAmount").to_number<double>(), price * 7 * 1.1, 1e-6);
  EXPECT_NEAR(now.at(openID).at("TaxBase").to_number<double>(), price * 7, 1e-6);
  EXPECT_EQ(now.at(otherID).at("NetAmount").to_number<double>(), 1234.5);
}

// Creation keeps taking every amount sent as an override.
TEST_F(OrderRoundTrip, CreationTakesSentAmountsAsTheyAre) {
  auto line = Line("M", 5, "a");
  line["NetAmount"] = 18274.245;
  auto created = Create(Header(), {line});
  auto now = Read(std::string(created.at("orderID").as_string())).at("lines").as_array();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].as_object().at("NetAmount").to_number<double>(), 18274.245);
}

// Date and time fields take the read's own forms besides the specified
// ones, and refuse (400, naming the field) what no form reads; nothing is
// written then.
TEST_F(OrderRoundTrip, DateAndTimeFieldsInEveryFormTheReadAnswers) {
  const std::string id = CopyOrder(kDemoOrders[0]);
  bj::object order = Read(id);
  bj::object header = order.at("header").as_object();
  bj::array lines = order.at("lines").as_array();

  struct Case {
    const char* field;
    const char* sent;
    const char* stored;  // as the read answers it afterwards
  } accepted[] = {
      {"OrderDate", "2026-12-15T00:00:00Z", "2026-12-15T00:00:00Z"},
      {"OrderDate", "2026-12-14", "2026-12-14T00:00:00Z"},
      {"OrderTime", "0001-01-01T11:51:00Z", "0001-01-01T11:51:00Z"},
      {"OrderTime", "09:05:00", "0001-01-01T09:05:00Z"},
      {"OrderTime", "09:05", "0001-01-01T09:05:00Z"},
      {"AverageDueDate", "2027-01-31T00:00:00+03:00", "2027-01-31T00:00:00Z"},
  };
  for (const auto& c : accepted) {
    bj::object h = header;
    h[c.field] = c.sent;
    auto r = Call(UpdateOrderHandler, Body(h, lines));
    ASSERT_EQ(r.status, 200) << c.field << "=" << c.sent << ": " << r.body;
    EXPECT_EQ(Read(id).at("header").as_object().at(c.field).as_string(), c.stored) << c.field << "=" << c.sent;
  }

  // A line's planned lading date in the read's form.
  lines[0].as_object()["PlannedDateOfLading"] = "2027-02-01T00:00:00Z";
  ASSERT_EQ(Call(UpdateOrderHandler, Body(header, lines)).status, 200);
  auto first = ByID(Read(id).at("lines").as_array()).at(Upper(std::string(lines[0].as_object().at("OrderLineID").as_string())));
  EXPECT_EQ(first.at("PlannedDateOfLading").as_string(), "2027-02-01T00:00:00Z");

  const std::string stored = bj::serialize(Read(id));
  struct Refused {
    const char* field;
    const char* sent;
    bool line;
  } refused[] = {
      {"OrderDate", "15.12.2026", false},        {"OrderTime", "11.51", false},
      {"AverageDueDate", "2026-02-30", false},   {"CreditableConfirmedDate", "dün", false},
      {"PlannedDateOfLading", "yarın", true},    {"PlannedDateOfLading", "2027-13-01T00:00:00Z", true},
  };
  for (const auto& c : refused) {
    bj::object h = header;
    bj::array ls = lines;
    (c.line ? ls[0].as_object() : h)[c.field] = c.sent;
    std::string name = c.line ? std::string("lines[0].") + c.field : c.field;
    for (auto handler : {UpdateOrderHandler, CreateOrderHandler, ValidateOrderHandler}) {
      auto r = Call(handler, Body(h, ls));
      EXPECT_EQ(r.status, 400) << name << "=" << c.sent << ": " << r.body;
      EXPECT_EQ(r.body, "Geçersiz tarih/saat: " + name + "=\"" + c.sent + "\"\n");
    }
  }
  EXPECT_EQ(bj::serialize(Read(id)), stored) << "a refused update changed the order";
}

// A foreign line without any rate is stored at rate 1, with one warning per
// line naming the order and the currency.
TEST_F(OrderRoundTrip, LineWithoutAnyRateIsLogged) {
  auto a = Line("M", 1, "a");
  a["DocCurrencyCode"] = "XAU";
  auto b = Line("L", 1, "b");
  b["DocCurrencyCode"] = "XAU";
  testing::CaptureLog log;
  auto created = Create(Header(), {a, b});
  std::string id(created.at("orderID").as_string());
  int warnings = 0;
  for (const auto& l : log.err())
    if (l.find("no exchange rate for XAU") != std::string::npos && l.find(id) != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 2);
  const bj::object stored = Read(id);
  for (const auto& l : stored.at("lines").as_array())
    EXPECT_EQ(l.as_object().at("PriceExchangeRate").to_number<double>(), 1);
}

}  // namespace
}  // namespace korvel::orders::test
