// POST /api/order/update and the market scope of GET /api/order/get/{id},
// against the ERP stand-in.
#include "orders/order_write_support.h"

namespace korvel::orders::test {
namespace {

using UpdateOrder = TestOrders;

// The invoice of the demo data's editable order (sql/erp/demo-orders.sql).
constexpr const char* kDemoInvoice = "3f6c2a10-5b7e-4c1d-9a2e-0000000e1f01";

// An order of four lines in sizes M, L, S and XL, keyed "m", "l", "s", "xl".
struct Fixture {
  std::string id;
  std::map<std::string, std::string> line;  // client key → upper-case line id
};

// Client keys are mapped to ids through the creation's answer. The ids are put in upper case
// because StoredLines uses upper-case keys, so they can be looked up there directly.
Fixture MakeOrder() {
  auto answer = Create(Header(), {Line("M", 1, "m"), Line("L", 1, "l"), Line("S", 1, "s"), Line("XL", 1, "xl")});
  Fixture f{std::string(answer.at("orderID").as_string()), {}};
  for (const auto& r : answer.at("lineResults").as_array())
    f.line[std::string(r.at("clientKey").as_string())] = Upper(std::string(r.at("orderLineID").as_string()));
  return f;
}

// Sets the flag straight in the table, after the creation, so the order starts out with open lines
// and the test chooses which one closes.
void Close(const std::string& lineID) {
  Sql("UPDATE dbo.trOrderLine SET IsClosed = true WHERE OrderLineID = $1", {db::Param::str(lineID)});
}
// Links the line to an existing invoice by a row in the invoice table. Nothing changes in the
// order line itself, so the update can learn of the invoice only from that table.
void Invoice(const std::string& lineID) {
  Sql("INSERT INTO dbo.trInvoiceLine (InvoiceLineID, InvoiceHeaderID, SortOrder, OrderLineID)"
      " VALUES (gen_random_uuid(), $1, 1, $2)",
      {db::Param::str(kDemoInvoice), db::Param::str(lineID)});
}

// Takes the line by value, so the caller's object keeps its state and can be used again without an
// id.
bj::object With(bj::object line, const std::string& id) {
  line["OrderLineID"] = id;
  return line;
}

// The lines are the full list the order should have: an open stored line that is not in it is
// deleted. The order id overwrites whatever the header held. The handler is called directly,
// without the route guard.
Reply Update(const std::string& orderID, const bj::array& lines, const Caller& caller = Admin(),
             bj::object header = Header()) {
  header["OrderHeaderID"] = orderID;
  return Call(UpdateOrderHandler, Body(header, lines), caller);
}

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for a negative char. Lower-case ids let the
  // tests show that ids match whatever their letter case.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(UpdateOrder, SendingTheOrderBackChangesNothingButTheRows) {
  auto f = MakeOrder();
  // The ids are kept from before the update, so that the loop below can tell a line updated in
  // place from one deleted and inserted again.
  auto before = StoredLines(f.id);
  auto r = Update(f.id, {With(Line("M", 1, "m"), f.line["m"]), With(Line("L", 1, "l"), Lower(f.line["l"])),
                         With(Line("S", 1, "s"), f.line["s"]), With(Line("XL", 1, "xl"), f.line["xl"])});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_EQ(r.json().at("success"), true);
  EXPECT_EQ(r.json().at("lines").as_array().size(), 4u);
  auto after = StoredLines(f.id);
  ASSERT_EQ(after.size(), 4u);
  for (const auto& [id, l] : before) {
    ASSERT_TRUE(after.count(id)) << id;
    // One row per line, not two: the update must replace the currency row and not add another
    // beside it.
    EXPECT_EQ(after[id].currency_rows, 1);
  }
  // The join counts currency rows through their lines, so 4 means that one row for each line
  // carries the audit user.
  EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderLineCurrency c JOIN dbo.trOrderLine l USING (OrderLineID)"
                  " WHERE l.OrderHeaderID = $1 AND c.LastUpdatedUserName = 'V3-AYSE3'",
                  {db::Param::str(f.id)}),
            4);
}

TEST_F(UpdateOrder, FullListWithClosedAndInvoicedLines) {
  auto f = MakeOrder();
  // One line is closed and another invoiced before the update, so a single full list meets both
  // kinds of protected line.
  Close(f.line["s"]);
  Invoice(f.line["xl"]);
  auto closed_by_id = With(Line("S", 0, "s-id"), f.line["s"]);  // even a removal leaves it
  // An empty client key is still a key and gets an answer, unlike the XXL line below, which has
  // none.
  auto empty_key = Line("XS", 2);
  empty_key["clientKey"] = "";
  auto r = Update(f.id, {
                            With(Line("M", 3, "m"), Lower(f.line["m"])),  // in place, by the creation's id
                            Line("L", 4, "l-by-key"),                     // no id: the stored L line by its key
                            closed_by_id,                                 // a closed line: ignored
                            Line("S", 5, "s-by-key"),                     // the closed line's key: ignored
                            empty_key,                                    // new, answered with ""
                            Line("XXL", 1),                               // new, not answered
                        });                                               // XL (invoiced) left out: kept
  ASSERT_EQ(r.status, 200) << r.body;
  std::map<std::string, std::string> answered;
  auto answer = r.json();
  for (const auto& v : answer.at("lines").as_array())
    answered[std::string(v.at("clientKey").as_string())] = Upper(std::string(v.at("orderLineID").as_string()));
  // Three answers for six sent lines: the two lines that hit stored ones and the empty key. The
  // two aimed at the closed line and the one without a key are missing.
  EXPECT_EQ(answered.size(), 3u);
  EXPECT_EQ(answered["m"], f.line["m"]);
  EXPECT_EQ(answered["l-by-key"], f.line["l"]);
  // Checked before answered[""] is used below, because operator[] would add the missing key and
  // hide its absence.
  EXPECT_TRUE(answered.count(""));

  auto after = StoredLines(f.id);
  // The four original lines plus the new XS and XXL. Another S would make seven.
  EXPECT_EQ(after.size(), 6u);
  EXPECT_EQ(after[f.line["m"]].qty, 3);
  EXPECT_EQ(after[f.line["l"]].qty, 4);
  EXPECT_EQ(after[f.line["s"]].qty, 1);   // closed: untouched
  EXPECT_EQ(after[f.line["xl"]].qty, 1);  // invoiced: not deleted
  EXPECT_EQ(after[answered[""]].variant, "VR25Y-GML-001/BYZ/XS");

  // Left out now: M is deleted with its currency rows.
  r = Update(f.id, {With(Line("L", 4, "l"), f.line["l"])});
  ASSERT_EQ(r.status, 200) << r.body;
  // This second list names just the L line. The invoiced and the closed line are absent from it
  // and must stay, while M, which is open, must go.
  after = StoredLines(f.id);
  EXPECT_FALSE(after.count(f.line["m"]));
  // Counts by the line id alone, since the line is gone and a join through it would find nothing
  // even if currency rows were left.
  EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderLineCurrency WHERE OrderLineID = $1", {db::Param::str(f.line["m"])}),
            0);
  EXPECT_TRUE(after.count(f.line["xl"]));
  EXPECT_TRUE(after.count(f.line["s"]));
}

TEST_F(UpdateOrder, RefusalsChangeNothing) {
  auto f = MakeOrder();
  // A second order supplies line ids that do exist but belong elsewhere, so those refusals cannot
  // be explained by an id that is unknown altogether.
  auto other = MakeOrder();
  Invoice(f.line["xl"]);
  bj::object header_with_date = Header();
  // The changed text travels with every case, so a header write that survived a refusal shows up
  // in the count at the end of the loop.
  header_with_date["Description"] = kMarker + " changed";
  // Puts M and L with quantity 7 in front of the line under test. Their stored quantity is 1, so a
  // write that was not undone would be seen.
  auto full = [&](bj::array extra) {
    bj::array lines{With(Line("M", 7, "m"), f.line["m"]), With(Line("L", 7, "l"), f.line["l"])};
    for (auto& e : extra) lines.push_back(e);
    return lines;
  };
  // The key has blanks around it, and the expected answer holds "bad" without them.
  auto bad_variant = Line("XS", 1, " bad ", "NOPE");
  // Quantity 0 asks for removal. Refusals that name a line answer 400 with a code, a duplicate
  // variant gives 500 with a general message, and an order that cannot be found or lies outside
  // the markets gives 404 as plain text. Only the start of the body is compared because some
  // messages go on with an id.
  struct Case {
    const char* what;
    std::string order;
    bj::array lines;
    Caller caller;
    int status;
    std::string body_start;
  } cases[] = {
      {"removing an invoiced line", f.id, full({With(Line("XL", 0, "xl"), f.line["xl"])}), Admin(), 400,
       "{\"code\":\"ORDER_LINE_INVOICED\",\"message\":\"Faturalanmis satir silinemez (OrderLineID=" + f.line["xl"]},
      {"a line of another order", f.id, full({With(Line("S", 1, "s"), other.line["s"])}), Admin(), 400,
       "{\"code\":\"ORDER_LINE_NOT_FOUND\""},
      {"deleting a line of another order", f.id, full({With(Line("S", 0, "s"), other.line["s"])}), Admin(), 400,
       "{\"code\":\"ORDER_LINE_NOT_FOUND\""},
      {"unknown variant", f.id, full({bad_variant}), Admin(), 400,
       "{\"code\":\"INVALID_ITEM_VARIANT\",\"message\":\"Tanımsız ürün kombinasyonu\",\"clientKey\":\"bad\""},
      {"duplicate lines", f.id, full({Line("M", 1)}), Admin(), 500,
       "{\"code\":\"ORDER_UPDATE_FAILED\",\"message\":\"Sipariş kaydedilirken beklenmeyen bir hata oluştu.\"}\n"},
      {"unknown order", "0d0d0d0d-0000-4000-8000-00000000f0f0", full({}), Admin(), 404, "Sipariş bulunamadı: "},
      {"not an identifier", "nope", full({}), Admin(), 404, "Sipariş bulunamadı: nope"},
      {"order outside the caller's markets", f.id, full({}), SalesIn({"IZM"}), 404, "Sipariş bulunamadı: "},
  };
  // Both snapshots are taken once, before the loop: no case may change anything, so they hold for
  // all of them.
  auto before = StoredLines(f.id);
  auto other_before = StoredLines(other.id);
  for (const auto& c : cases) {
    auto r = Update(c.order, c.lines, c.caller, header_with_date);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_TRUE(r.body.starts_with(c.body_start)) << c.what << ": " << r.body;
    auto after = StoredLines(f.id);
    EXPECT_EQ(after.size(), before.size()) << c.what;
    for (const auto& [id, l] : before) EXPECT_EQ(after[id].qty, l.qty) << c.what;
    // The other order is checked too, since two cases try to change or delete one of its lines
    // through the wrong order.
    EXPECT_EQ(StoredLines(other.id).size(), other_before.size()) << c.what;
    EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderHeader WHERE Description = 'korvel-test changed'"), 0) << c.what;
  }
  // Within the caller's markets the same update goes through.
  auto r = Update(f.id, full({With(Line("S", 1, "s"), f.line["s"]), With(Line("XL", 1, "xl"), f.line["xl"])}),
                  SalesIn({"IST"}), header_with_date);
  EXPECT_EQ(r.status, 200) << r.body;
  // Quantity 7 arrives with the same header and the same first two lines, so the refusals above
  // came from what each case added or from its caller, not from the shared part.
  EXPECT_EQ(StoredLines(f.id)[f.line["m"]].qty, 7);
}

TEST_F(UpdateOrder, HeaderColumnsAndCallers) {
  auto f = MakeOrder();
  // Both dates are filled first. Otherwise an empty due date after the update would not show that
  // leaving it out clears it.
  Sql("UPDATE dbo.trOrderHeader SET OrderDate = CURRENT_DATE, AverageDueDate = CURRENT_DATE WHERE OrderHeaderID = $1",
      {db::Param::str(f.id)});
  auto header = Header();
  header["DocCurrencyCode"] = "EUR";
  header["ExchangeRate"] = 41.5;
  header["OrderDate"] = "2026-01-02";
  auto r = Update(f.id, {}, Admin(), header);
  ASSERT_EQ(r.status, 200) << r.body;
  // The empty list is accepted as a full list of no lines: nothing to answer, and the open lines
  // are deleted, as the count below shows.
  EXPECT_EQ(r.body, "{\"lines\":[],\"success\":true}\n");
  auto rs = Sql("SELECT to_char(OrderDate, 'YYYY-MM-DD'), AverageDueDate IS NULL, DocCurrencyCode, ExchangeRate,"
                " LastUpdatedUserName FROM dbo.trOrderHeader WHERE OrderHeaderID = $1",
                {db::Param::str(f.id)});
  EXPECT_EQ(rs.rows[0].text(0), "2026-01-02");
  EXPECT_TRUE(rs.rows[0].boolean(1));  // omitted: cleared
  EXPECT_EQ(rs.rows[0].text(2), "EUR");
  // 41.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(rs.rows[0].f64(3), 41.5);
  EXPECT_EQ(rs.rows[0].text(4), "V3-AYSE3");
  EXPECT_EQ(StoredLines(f.id).size(), 0u);  // every open line was left out

  EXPECT_EQ(Call(UpdateOrderHandler, "[").body, "Geçersiz JSON\n");
  // This request is built without a caller, and its body is valid JSON, so the 401 comes from the
  // missing user and not from the parsing.
  auto req = http::make_request("POST", "/api/order/update", "{}");
  http::Response res;
  testing::handle(UpdateOrderHandler, testing::deps(), req, res);
  EXPECT_EQ(res.effective_status(), 401);
}

TEST_F(UpdateOrder, ReadingIsLimitedToTheCallersMarkets) {
  auto f = MakeOrder();
  // An empty market list and a missing one both see nothing: the absence of markets must not be
  // read as no limit.
  struct Case {
    Caller caller;
    int status;
  } cases[] = {{Admin(), 200}, {SalesIn({"IST"}), 200}, {SalesIn({"IZM", "ANK"}), 404}, {SalesIn({}), 404},
               {{"sales", std::nullopt}, 404}};
  for (const auto& c : cases) {
    auto r = Call(GetOrderByIDHandler, "", c.caller, testing::deps(), f.id);
    EXPECT_EQ(r.status, c.status) << r.body;
    // The text is the one used for an order that does not exist, so the answer does not tell the
    // caller that the order is there.
    if (c.status == 404) EXPECT_EQ(r.body, "Sipariş bulunamadı: " + f.id + "\n");
  }
}

}  // namespace
}  // namespace korvel::orders::test
