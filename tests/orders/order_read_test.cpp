/*
 * Calls the order read and order exists handlers directly, without a router, and checks status,
 * content type, body and log lines against known orders in the ERP database. Requests pass through
 * call, which builds the request and flattens the response into a Reply; get_order adds the checks
 * common to successful reads and returns the parsed JSON. Tests that touch the database start with
 * KORVEL_REQUIRE_ERP_DB, before any query. Tests that watch the log install a sink over a local
 * vector and remove it before asserting. The last test needs no database and exercises the record
 * reader and writer alone.
 */
#include "orders/order_handlers.h"
#include "orders/order_read.h"

#include "auth/claims.h"

#include "base/log.h"
#include "base/json_reader.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace korvel::orders {
namespace {

namespace bj = boost::json;

// The demo orders of the ERP stand-in (see sql/erp/demo-data.sql).
constexpr const char* kUsdOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000003";        // every line has currency rows
constexpr const char* kNoCurrencyOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000004";  // one group without currency rows
// Its header exists, so reading it answers 200 with an empty list, not 404.
constexpr const char* kNoLinesOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000020";
// A well-formed identifier that matches no order: it passes the database's conversion and ends in
// 404, where "abc" fails the conversion and ends in 500.
constexpr const char* kUnknownOrder = "0d0d0d0d-0000-4000-8000-00000000f0f0";

// The parameter list is empty, so callers splice their constants into the SQL text; the result set
// is dropped.
void exec_pg(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

struct Reply {
  int status;
  std::string content_type;
  std::string body;
};

// As an administrator, whom no market limits (the market scope of a single
// order is tested with the order writes).
Reply call(RouteHandler handler, const std::string& path, const std::string& id,
           const AppDeps& deps = testing::deps()) {
  // The id is needed twice: in the path, and in path_vars below, which a router would otherwise
  // fill.
  auto req = http::make_request("GET", path + id);
  auto claims = std::make_shared<auth::Claims>();
  claims->RoleCode = "admin";
  req.ctx.claims = claims;
  req.ctx.path_vars = {{"id", id}};
  http::Response res;
  testing::handle(handler, deps, req, res);
  return {res.effective_status(), res.headers.get("Content-Type"), res.body};
}

// EXPECT is used because the ASSERT macros only work in functions returning void. A wrong status
// is therefore recorded with its body, and parsing still goes on.
bj::object get_order(const std::string& id) {
  auto r = call(GetOrderByIDHandler, "/api/order/get/", id);
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "application/json; charset=utf-8");
  return json::parse(r.body).as_object();
}

// Accepts integer and floating JSON numbers alike, so a check does not depend on whether an amount
// was written as 5 or 5.0; a value that is no number throws.
double num(const bj::value& v) { return v.to_number<double>(); }

TEST(OrderRead, ReadsAnOrderWithItsCurrencyRows) {
  KORVEL_REQUIRE_ERP_DB();
  std::vector<std::pair<logging::Stream, std::string>> logged;
  // The view is copied because it need not outlive the callback. The lambda refers to the local
  // vector, so the sink has to be removed before that vector goes away.
  logging::set_sink_for_tests([&](logging::Stream s, std::string_view l) { logged.emplace_back(s, std::string(l)); });
  auto order = get_order(kUsdOrder);
  logging::set_sink_for_tests(nullptr);

  const auto& h = order.at("header").as_object();
  // The size together with the first and last key pins the field count and the ends of the field
  // order, as a parsed object keeps the order of the text. A field added to the header changes
  // this number.
  EXPECT_EQ(h.size(), 74u);
  EXPECT_EQ(h.begin()->key(), "OrderHeaderID");
  EXPECT_EQ((h.end() - 1)->key(), "IsProposalBased");
  // The order is asked for in lower case and the identifier comes back in upper case.
  EXPECT_TRUE(bj::string_view(h.at("OrderHeaderID").as_string()).starts_with("3F6C2A10"));
  EXPECT_EQ(h.at("OrderNumber"), "1-WS-3-00003");
  EXPECT_EQ(h.at("CurrAccDescription"), "BOĞAZİÇİ KONFEKSİYON");
  EXPECT_EQ(h.at("DocCurrencyCode"), "USD");
  EXPECT_TRUE(h.at("SubCurrAccID").is_null());  // no identifier: null, not ""
  EXPECT_EQ(h.at("IsCreditSale"), true);
  // Date and time columns kept as text reach the client in RFC 3339 form.
  std::string date(h.at("OrderDate").as_string());
  // 10 characters of date, the T, 8 of time and the Z make 20, so fractional seconds or a numeric
  // offset would fail here.
  EXPECT_EQ(date.size(), 20u) << date;
  EXPECT_TRUE(date.ends_with("T00:00:00Z")) << date;
  // A time without a day is carried on the date 0001-01-01.
  EXPECT_TRUE(bj::string_view(h.at("OrderTime").as_string()).starts_with("0001-01-01T"));
  EXPECT_TRUE(h.at("CreditableConfirmedDate").is_string());

  const auto& lines = order.at("lines").as_array();
  ASSERT_EQ(lines.size(), 8u);  // S-XL, M-L with white collar, two belts
  // Starting at 0 with a strict comparison requires positive, ascending sort numbers without
  // duplicates.
  int64_t previous = 0;
  for (const auto& v : lines) {
    const auto& l = v.as_object();
    EXPECT_GT(l.at("SortOrder").as_int64(), previous);
    previous = l.at("SortOrder").as_int64();
    EXPECT_EQ(l.at("DocCurrencyCode"), "USD");
    EXPECT_EQ(l.at("OrderHeaderID"), "");  // not filled by the read
    EXPECT_GT(num(l.at("Price")), 0);
    // The TRY row holds the document amounts at the line's rate.
    EXPECT_NEAR(num(l.at("LocalPrice")), num(l.at("Price")) * num(l.at("PriceExchangeRate")), 1e-6);
    EXPECT_TRUE(l.at("DeliveryDate").is_string());
    EXPECT_TRUE(l.at("CancelDate").is_null());
  }
  EXPECT_EQ(lines[0].at("clientKey"), "");
  EXPECT_EQ(lines[0].at("ItemCode"), "VR25Y-GML-002");
  EXPECT_EQ(lines[0].at("UrunIlkGrubu").as_string().empty(), false);

  // Compares stream and whole line, so the right text on the wrong stream does not count.
  auto has = [&](logging::Stream s, const std::string& line) {
    return std::find(logged.begin(), logged.end(), std::make_pair(s, line)) != logged.end();
  };
  EXPECT_TRUE(has(logging::Stream::Out, std::string("📦 /api/order/get/") + kUsdOrder + " çağrıldı"));
  EXPECT_TRUE(has(logging::Stream::Err, std::string("[GetOrderByID] begin id=") + kUsdOrder));
  EXPECT_TRUE(has(logging::Stream::Err, "[GetOrderByID] lines loaded count=8"));
}

TEST(OrderRead, LineWithoutCurrencyRowsFallsBackToItsOwnValues) {
  KORVEL_REQUIRE_ERP_DB();
  auto order = get_order(kNoCurrencyOrder);
  // Counts the matching lines; without it the test would pass when the item is absent and the loop
  // checks nothing.
  int seen = 0;
  for (const auto& v : order.at("lines").as_array()) {
    const auto& l = v.as_object();
    if (l.at("ItemCode") != "VR25Y-AKS-001") continue;
    ++seen;
    EXPECT_EQ(num(l.at("Price")), 0);
    EXPECT_EQ(l.at("DocCurrencyCode"), "TRY");
    EXPECT_EQ(l.at("RelationCurrencyCode"), "TRY");
    EXPECT_EQ(num(l.at("PriceExchangeRate")), 1);
    EXPECT_GT(num(l.at("DocPrice")), 0);  // the line's own price
    EXPECT_NEAR(num(l.at("DocAmount")), num(l.at("DocPrice")) * num(l.at("Qty1")), 1e-6);
    // With no currency rows to take them from, these stay 0 even though DocPrice and DocAmount are
    // filled. A zero NetAmount here does not mean the line is free.
    for (const char* zero : {"LineDiscount", "TotalDiscount", "TaxBase", "Pct", "VatAmount", "VatDeducation",
                             "NetAmount", "LocalPrice", "LocalAmount"})
      EXPECT_EQ(num(l.at(zero)), 0) << zero;
  }
  EXPECT_EQ(seen, 1);
}

// An order of this test's own: a line with a blank currency that has only
// its TRY row, and a EUR line whose TRY row is missing; stored in reverse
// line order.
TEST(OrderRead, BlankCurrencyUsesTheLiraRowAndMissingLiraRowUsesTheDocumentRow) {
  KORVEL_REQUIRE_ERP_DB();
  const std::string id = "7e57a001-0000-4000-8000-000000000001";
  const std::string blank_line = "7e57a001-0000-4000-8000-0000000000b1";
  const std::string eur_line = "7e57a001-0000-4000-8000-0000000000e1";
  // The identifiers are fixed and the rows stay after the test, so each run first clears those of
  // the run before. Currency rows go before lines and lines before the header, children ahead of
  // parents.
  exec_pg("DELETE FROM trOrderLineCurrency WHERE OrderLineID IN ('" + blank_line + "','" + eur_line + "')");
  exec_pg("DELETE FROM trOrderLine WHERE OrderHeaderID = '" + id + "'");
  exec_pg("DELETE FROM trOrderHeader WHERE OrderHeaderID = '" + id + "'");
  exec_pg("INSERT INTO trOrderHeader (OrderHeaderID, OrderNumber, CurrAccCode) VALUES ('" + id +
          "', 'TEST-ORDER-READ', 'IST 1001')");
  exec_pg("INSERT INTO trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemCode, Qty1, Price, DocCurrencyCode,"
          " PriceExchangeRate) VALUES ('" + blank_line + "', '" + id + "', 2, 'X1', 2, 10, '  ', 1), ('" + eur_line +
          "', '" + id + "', 1, 'X2', 3, 5, 'EUR', 35)");
  // PriceVI and Price differ on purpose of telling the columns apart: the blank line has 12 and
  // 10, giving amounts 24 and 20 for 2 pieces. The EUR line has 6 and 5, giving 18 and 15 for 3
  // pieces.
  exec_pg("INSERT INTO trOrderLineCurrency (OrderLineID, CurrencyCode, RelationCurrencyCode, ExchangeRate, PriceVI,"
          " AmountVI, Price, Amount, NetAmount) VALUES"
          " ('" + blank_line + "', 'TRY', 'TRY', 1, 12, 24, 10, 20, 24),"
          " ('" + eur_line + "', 'EUR', 'EUR', 35, 6, 18, 5, 15, 18)");

  auto lines = get_order(id).at("lines").as_array();
  ASSERT_EQ(lines.size(), 2u);
  // The EUR line was inserted second but has SortOrder 1, so it must come first.
  const auto& eur = lines[0].as_object();
  const auto& blank = lines[1].as_object();
  EXPECT_EQ(eur.at("ItemCode"), "X2");
  // The EUR row's Price is taken over unconverted: 5, not 5 × 35 = 175.
  EXPECT_EQ(num(eur.at("LocalPrice")), 5);
  EXPECT_EQ(num(eur.at("LocalAmount")), 15);
  EXPECT_EQ(num(eur.at("PriceExchangeRate")), 35);
  // Two spaces count as no currency, so the line is reported in TRY.
  EXPECT_EQ(blank.at("DocCurrencyCode"), "TRY");
  // 12 is the TRY row's PriceVI; the line's own price is 10, so a fallback to the line would show
  // here.
  EXPECT_EQ(num(blank.at("DocPrice")), 12);
  EXPECT_EQ(num(blank.at("DocAmount")), 24);
  EXPECT_EQ(num(blank.at("LocalPrice")), 10);
  EXPECT_EQ(num(blank.at("LocalAmount")), 20);
}

TEST(OrderRead, OrderWithoutLinesAnswersAnEmptyList) {
  KORVEL_REQUIRE_ERP_DB();
  auto r = call(GetOrderByIDHandler, "/api/order/get/", kNoLinesOrder);
  EXPECT_EQ(r.status, 200);
  // Checked on the raw text, which also pins that lines is the last member, that it is [] and not
  // null, and that a newline ends the body.
  EXPECT_TRUE(r.body.ends_with(",\"lines\":[]}\n")) << r.body;
}

TEST(OrderRead, ErrorAnswers) {
  KORVEL_REQUIRE_ERP_DB();
  struct Case {
    RouteHandler handler;
    std::string id;
    int status;
    // Only a prefix, because the 500 answer of the order read continues with further text after
    // the colon.
    std::string body_prefix;
  } cases[] = {
      {GetOrderByIDHandler, "", 400, "Eksik parametre: id\n"},
      {GetOrderByIDHandler, kUnknownOrder, 404, std::string("Sipariş bulunamadı: ") + kUnknownOrder + "\n"},
      // not an identifier: the database's conversion fails
      {GetOrderByIDHandler, "abc", 500, "Veritabanı hatası: "},
      {OrderExistsHandler, "abc", 500, "db error\n"},
  };
  for (const auto& c : cases) {
    // The same path serves both handlers, since call invokes the handler it is given whatever the
    // path says.
    auto r = call(c.handler, "/api/order/x/", c.id);
    EXPECT_EQ(r.status, c.status) << c.id;
    EXPECT_TRUE(r.body.starts_with(c.body_prefix)) << r.body;
    EXPECT_EQ(r.content_type, "text/plain; charset=utf-8");
  }
}

// The header and the lines go to the database together; when that fails,
// they are read again one by one, and the failing step is the one logged.
struct BatchFails : db::ErpDb {
  // Fetched when the object is constructed, which the test does after KORVEL_REQUIRE_ERP_DB.
  // Everything except query_batch is forwarded to it.
  std::shared_ptr<db::ErpDb> real = testing::erp_db();
  int batches = 0;
  db::ErpDialect dialect() const override { return real->dialect(); }
  void ping() override { real->ping(); }
  db::ResultSet query(const db::ErpStatement& s, const db::Params& p, std::chrono::seconds t) override {
    return real->query(s, p, t);
  }
  std::vector<db::ResultSet> query_batch(const std::vector<const db::ErpStatement*>&, const db::Params&) override {
    // Counted before the throw, so failed attempts are included.
    ++batches;
    throw db::DbError("server closed the connection unexpectedly");
  }
  std::unique_ptr<db::ErpTx> begin() override { return real->begin(); }
};

TEST(OrderRead, AFailedBatchIsReadAgainStepByStep) {
  KORVEL_REQUIRE_ERP_DB();
  auto erp = std::make_shared<BatchFails>();
  auto deps = testing::deps();
  deps.erp = erp;
  // Covers an order with lines, one without and an unknown one, so the step-by-step path must also
  // agree on the empty list and the 404.
  for (const char* id : {kUsdOrder, kNoLinesOrder, kUnknownOrder}) {
    auto apart = call(GetOrderByIDHandler, "/api/order/get/", id, deps);
    auto together = call(GetOrderByIDHandler, "/api/order/get/", id);
    EXPECT_EQ(apart.status, together.status) << id;
    // Compares the text itself, so key order and number format must match too, not just the
    // values.
    EXPECT_EQ(apart.body, together.body) << id;
  }
  // One batch attempt per order. Without this count the test would also pass if the handler never
  // tried a batch and both calls took the same path.
  EXPECT_EQ(erp->batches, 3);
}

TEST(OrderRead, AFailingReadLogsItsStepOnce) {
  KORVEL_REQUIRE_ERP_DB();
  std::vector<std::string> logged;
  logging::set_sink_for_tests([&](logging::Stream, std::string_view l) { logged.emplace_back(l); });
  auto r = call(GetOrderByIDHandler, "/api/order/get/", "abc");
  logging::set_sink_for_tests(nullptr);
  EXPECT_EQ(r.status, 500);
  auto count = [&](std::string_view what) {
    // Looks for a substring, as the database's own message follows the prefix.
    return std::count_if(logged.begin(), logged.end(), [&](const auto& l) { return l.find(what) != l.npos; });
  };
  // The bad identifier fails in the batch and again when the header is read alone, yet only one
  // header error may be logged. The lines step must log none.
  EXPECT_EQ(count("[GetOrderByID] header error: "), 1);
  EXPECT_EQ(count("[GetOrderByID] lines error: "), 0);
}

// An unknown order is a normal answer here, 200 with false, while the order read answers 404 for
// it.
TEST(OrderRead, ExistsCheck) {
  KORVEL_REQUIRE_ERP_DB();
  struct Case {
    std::string id, body;
  } cases[] = {
      {kUsdOrder, "{\"exists\":true}\n"},
      {"3F6C2A10-5B7E-4C1D-9A2E-000000000003", "{\"exists\":true}\n"},  // any case
      {kUnknownOrder, "{\"exists\":false}\n"},
  };
  for (const auto& c : cases) {
    auto r = call(OrderExistsHandler, "/api/order/check/", c.id);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, c.body);
  }
}

TEST(OrderRecords, JsonReadsBackWhatItWrites) {
  OrderDetail d;
  d.OrderLineID = "L1";
  // The pair is value and validity flag; the comparisons below cover both, so a value that came
  // back marked as null would fail.
  d.ClientKey = {"k-1", true};
  d.SortOrder = {3, true};
  d.DeliveryDate.valid = true;
  d.DeliveryDate.value = *db::parse_db_timestamp("2024-06-01 00:00:00");
  json::Writer w;
  WriteOrderDetail(w, d);
  // The JSON key starts with a small c, unlike the member's name.
  EXPECT_NE(w.text().find("\"clientKey\":\"k-1\""), std::string::npos);
  auto back = ReadOrderDetail(json::parse(w.text()).as_object());
  EXPECT_EQ(back.ClientKey, d.ClientKey);
  EXPECT_EQ(back.SortOrder, d.SortOrder);
  EXPECT_EQ(back.DeliveryDate, d.DeliveryDate);
  EXPECT_EQ(back.OrderLineID, "L1");

  // Keys match in any letter case, null leaves the field invalid, and blanks around an identifier
  // are trimmed, so " x " becomes "x". Reading does not check that it has the form of a UUID.
  auto h = ReadOrderHeader(json::parse(R"({"orderheaderid":"H1","CompanyCode":null,"SubCurrAccID":" x "})").as_object());
  EXPECT_EQ(h.OrderHeaderID, "H1");
  EXPECT_FALSE(h.CompanyCode.valid);
  EXPECT_EQ(h.SubCurrAccID, (db::NullUUID{"x", true}));
  // A quoted "3" is refused with a DecodeError, not converted to a number.
  EXPECT_THROW(ReadOrderHeader(json::parse(R"({"PaymentTerm":"3"})").as_object()), json::DecodeError);
}

}  // namespace
}  // namespace korvel::orders
