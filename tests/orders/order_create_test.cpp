// POST /api/order/create and /api/order/validate against the ERP stand-in.
#include "orders/order_write_support.h"

#include <set>

namespace korvel::orders::test {
namespace {

using CreateOrder = TestOrders;

// Orders are found by their description, so a case that counts its own needs a description no
// other case uses.
int64_t OrdersWith(const std::string& description) {
  return Count("SELECT count(*) FROM dbo.trOrderHeader WHERE Description = $1", {db::Param::str(description)});
}

// Only a missing, blank or "LOCAL-" number is replaced by a drawn one, and the prefix is matched
// with its letter case: "local-5" is kept. The header identifier sent by the client is replaced in
// every case.
TEST_F(CreateOrder, NumbersIdentifiersAndAnswer) {
  struct Case {
    const char* what;
    bj::value number;
    bool drawn;
  } cases[] = {
      {"provisional number", "LOCAL-17", true},
      {"no number", nullptr, true},
      {"blank number", "  ", true},
      {"lower-case local is a real number", "local-5", false},
      {"own number", "1-WS-9-00001", false},
  };
  for (const auto& c : cases) {
    auto header = Header();
    header["OrderNumber"] = c.number;
    header["OrderHeaderID"] = "3f6c2a10-5b7e-4c1d-9a2e-000000000003";  // replaced by a new one
    auto answer = Create(header, {Line("M", 2, " k1 "), Line("L", 1)});
    std::string id(answer.at("orderID").as_string());
    std::string number(answer.at("orderNumber").as_string());
    EXPECT_EQ(answer.at("status"), "success");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_NE(Upper(id), "3F6C2A10-5B7E-4C1D-9A2E-000000000003") << c.what;
    if (c.drawn) {
      // The prefix "1-WS-3-" has 7 characters, so a length of 12 leaves five for the running
      // number. That holds only while the sequence is below 100000.
      EXPECT_TRUE(number.starts_with("1-WS-3-") && number.size() == 12) << c.what << " " << number;
    } else {
      EXPECT_EQ(number, c.number.as_string()) << c.what;
    }
    // Identifier and number are looked up together, so both must belong to the same stored order.
    EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderHeader WHERE OrderHeaderID = $1 AND OrderNumber = $2",
                    {db::Param::str(id), db::Param::str(number)}),
              1) << c.what;
    // Only the line with a client key is answered, with its key as sent.
    const auto& results = answer.at("lineResults").as_array();
    ASSERT_EQ(results.size(), 1u) << c.what;
    EXPECT_EQ(results[0].at("clientKey"), " k1 ");
    // Upper-cased before the lookup, so the letter case of the answered identifier does not
    // matter.
    EXPECT_EQ(StoredLines(id).count(Upper(std::string(results[0].at("orderLineID").as_string()))), 1u);
  }
}

// The request tries to set user names and a creation date itself. The stored row must carry the
// caller's ERP name and the current time, and defaults for the fields left out.
TEST_F(CreateOrder, StoresDefaultsAndStampsTheAuditColumns) {
  auto header = Header();
  header["CreatedUserName"] = "someone else";
  header["CreatedDate"] = "2001-01-01 00:00:00";
  header["LastUpdatedUserName"] = "someone else";
  auto line = Line("M", 2);
  // A VAT code of "0" is stored as an empty text, while PCTCode becomes "%0"; columns 14 and 15
  // below check both.
  line["VatCode"] = "0";
  line["CreatedUserName"] = "someone else";
  auto answer = Create(header, {line});
  // The columns are read by position, 0 to 18, so a new one belongs at the end of the list. The
  // order has one line, so the join gives one row.
  auto rs = Sql(
      "SELECT h.ProcessCode, h.OrderTypeCode, h.DocCurrencyCode, h.ExchangeRate, h.OfficeCode, h.WarehouseCode,"
      " h.DocumentNumber, h.OrderDate IS NULL, h.OrderTime IS NULL, h.SubCurrAccID IS NULL, h.CreatedUserName,"
      " h.LastUpdatedUserName, h.CreditableConfirmedUser, h.CreatedDate > LOCALTIMESTAMP - interval '1 hour',"
      " l.VatCode, l.PCTCode, l.CreatedUserName, h.IsCreditSale, h.StoreTypeCode"
      " FROM dbo.trOrderHeader h JOIN dbo.trOrderLine l USING (OrderHeaderID) WHERE h.OrderHeaderID = $1",
      {db::Param::str(std::string(answer.at("orderID").as_string()))});
  ASSERT_EQ(rs.rows.size(), 1u);
  const auto& r = rs.rows.front();
  EXPECT_EQ(r.text(0), "WS");
  EXPECT_EQ(r.int64(1), 1);
  EXPECT_EQ(r.text(2), "TRY");
  EXPECT_EQ(r.f64(3), 1);
  EXPECT_EQ(r.text(4), "101");
  EXPECT_EQ(r.text(5), "1-0-12");
  EXPECT_FALSE(r.is_null(6));  // an empty text, not NULL
  EXPECT_EQ(r.text(6), "");
  EXPECT_TRUE(r.boolean(7));
  EXPECT_TRUE(r.boolean(8));
  EXPECT_TRUE(r.boolean(9));
  for (int col : {10, 11, 12, 16}) EXPECT_EQ(r.text(col), "V3-AYSE3") << col;  // never the request's
  // The date sent, in 2001, would fail this; only a time within the last hour passes.
  EXPECT_TRUE(r.boolean(13));
  EXPECT_EQ(r.text(14), "");
  EXPECT_EQ(r.text(15), "%0");
  EXPECT_TRUE(r.boolean(17));
  EXPECT_EQ(r.int64(18), 5);
}

TEST_F(CreateOrder, RefusedOrdersLeaveNothing) {
  // Five good lines come before the bad one, so anything written before the refusal would be left
  // over and counted below. The key " six " is answered trimmed here, unlike in the answer to a
  // stored order.
  auto sixth_bad = bj::array{Line("XS", 1), Line("S", 1), Line("M", 1), Line("L", 1), Line("XL", 1),
                             Line("M", 1, " six ", "NOPE")};
  // "M" and "m " are the same size once trimmed and upper-cased. Without a ComboKey the lines are
  // compared by item, color and both dimensions, giving "VR25Y-GML-001||BYZ||M||".
  auto dup = bj::array{Line("M", 1), Line("m ", 2)};
  auto dup_combo = bj::array{Line("M", 1), Line("L", 2)};
  // The sizes differ, but a ComboKey that is sent takes the place of the built one, and "same" and
  // " SAME " are equal after cleaning.
  dup_combo[0].as_object()["ComboKey"] = "same";
  dup_combo[1].as_object()["ComboKey"] = " SAME ";
  auto no_item = bj::array{Line("M", 1, "k")};
  no_item[0].as_object().erase("ItemCode");
  struct Case {
    const char* what;
    bj::array lines;
    int status;
    std::string body;  // expected start of the answer
  } cases[] = {
      {"sixth line of an unknown variant", sixth_bad, 400,
       "{\"code\":\"INVALID_ITEM_VARIANT\",\"message\":\"Tanımsız ürün kombinasyonu\",\"clientKey\":\"six\","
       "\"itemCode\":\"VR25Y-GML-001\",\"colorCode\":\"NOPE\",\"dim1\":\"M\"}\n"},
      {"duplicate lines", dup, 500, "Duplicate satır (comboKey=VR25Y-GML-001||BYZ||M||, ClientKey=)\n"},
      {"duplicate combo keys", dup_combo, 500, "Duplicate satır (comboKey=SAME, ClientKey=)\n"},
      {"quantity without item", no_item, 500, "ItemCode boş olamaz (ClientKey=k)\n"},
  };
  for (const auto& c : cases) {
    std::string description = kMarker + " refused " + c.what;
    auto r = Call(CreateOrderHandler, Body(Header("IST 1001", description), c.lines));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.body, c.body) << c.what;
    // Only the unknown variant is answered as JSON, so that the client can find the line; the
    // other refusals are plain text with status 500.
    EXPECT_EQ(r.content_type, c.status == 400 ? "application/json" : "text/plain; charset=utf-8") << c.what;
    EXPECT_EQ(OrdersWith(description), 0) << c.what;
  }
  // Lines are counted apart from headers, so one left behind without its header would show too.
  EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderLine WHERE LineDescription = 'korvel-test'"), 0);

  // The same two lines with one quantity 0 are both stored, the 0 one unchecked.
  auto answer = Create(Header(), {Line("M", 1), Line("M", 0, "", "NOPE")});
  EXPECT_EQ(StoredLines(std::string(answer.at("orderID").as_string())).size(), 2u);
}

TEST_F(CreateOrder, BadRequestsAndCallers) {
  // A wrong type inside the header, an unreadable date in a line and a body that is no JSON are
  // all refused as bad requests.
  EXPECT_EQ(Call(CreateOrderHandler, "{\"header\": {\"CurrAccTypeCode\": \"x\"}}").status, 400);
  EXPECT_EQ(Call(CreateOrderHandler, "{\"lines\": [{\"DeliveryDate\": \"2024-05-01T10:00:00\"}]}").body,
            "Geçersiz JSON\n");
  EXPECT_EQ(Call(CreateOrderHandler, "not json").status, 400);

  // Built by hand because Call passes a caller along; this request has none and must end at 401.
  auto req = http::make_request("POST", "/api/order/create", Body(Header(), {}));
  http::Response res;
  testing::handle(CreateOrderHandler, testing::deps(), req, res);
  EXPECT_EQ(res.effective_status(), 401);
  EXPECT_EQ(res.body, "unauthorized\n");

  // An order without lines is a header alone.
  auto answer = Create(Header(), {});
  EXPECT_EQ(answer.at("lineResults"), bj::array{});
}

TEST_F(CreateOrder, ForeignCurrencyLinesGetARate) {
  // Takes the rate dated nearest to today, before or after it. Reading it here keeps the expected
  // values free of fixed rates.
  double usd = Sql("SELECT Rate FROM dbo.AllExchangeRates WHERE CurrencyCode='USD' AND ExchangeTypeCode=6 "
                   "ORDER BY abs(Date - CURRENT_DATE) LIMIT 1").rows.front().f64(0);
  double eur = Sql("SELECT Rate FROM dbo.AllExchangeRates WHERE CurrencyCode='EUR' AND ExchangeTypeCode=6 "
                   "ORDER BY abs(Date - CURRENT_DATE) LIMIT 1").rows.front().f64(0);
  auto header = Header();
  header["DocCurrencyCode"] = "USD";
  // Takes the line by value and returns the changed copy. An empty rate adds no PriceExchangeRate,
  // which is a different case from sending 0.
  auto in = [](bj::object l, const char* cur, std::optional<double> rate) {
    l["DocCurrencyCode"] = cur;
    if (rate) l["PriceExchangeRate"] = *rate;
    return l;
  };
  struct Want {
    double line_rate, lira_amount;  // line's stored rate; Amount of the TRY row
    int64_t rows;
  };
  // Each line has another size, so none is refused as a duplicate.
  bj::array lines{in(Line("XS", 1, "usd-own"), "USD", 33.0), in(Line("S", 1, "usd-none"), "USD", std::nullopt),
                  in(Line("M", 1, "usd-zero"), "USD", 0.0), in(Line("L", 1, "eur"), "EUR", std::nullopt),
                  in(Line("XL", 1, "chf"), "CHF", std::nullopt), in(Line("XXL", 1, "try"), "TRY", std::nullopt)};
  // The price is 10: at a rate of 33 the lira amount is 330. For CHF the stored rate is 0 and the
  // lira amount stays 10. The TRY line needs no second row, so it has one.
  std::map<std::string, Want> want{{"usd-own", {33, 330, 2}},      {"usd-none", {usd, 10 * usd, 2}},
                                   {"usd-zero", {usd, 10 * usd, 2}}, {"eur", {eur, 10 * eur, 2}},
                                   {"chf", {0, 10, 2}},             {"try", {0, 10, 1}}};
  auto answer = Create(header, lines);
  EXPECT_NEAR(Sql("SELECT ExchangeRate FROM dbo.trOrderHeader WHERE OrderHeaderID = $1",
                  {db::Param::str(std::string(answer.at("orderID").as_string()))}).rows.front().f64(0),
              usd, 1e-9);
  for (const auto& r : answer.at("lineResults").as_array()) {
    std::string key(r.at("clientKey").as_string());
    // The join picks the lira row for its amount, while the inner count takes in all currency rows
    // of the line.
    auto rs = Sql("SELECT l.PriceExchangeRate, c.Amount, (SELECT count(*) FROM dbo.trOrderLineCurrency x"
                  " WHERE x.OrderLineID = l.OrderLineID) FROM dbo.trOrderLine l"
                  " JOIN dbo.trOrderLineCurrency c ON c.OrderLineID = l.OrderLineID AND c.CurrencyCode = 'TRY'"
                  " WHERE l.OrderLineID = $1",
                  {db::Param::str(std::string(r.at("orderLineID").as_string()))});
    ASSERT_EQ(rs.rows.size(), 1u) << key;
    EXPECT_NEAR(rs.rows[0].f64(0), want[key].line_rate, 1e-9) << key;
    EXPECT_NEAR(rs.rows[0].f64(1), want[key].lira_amount, 1e-3) << key;
    EXPECT_EQ(rs.rows[0].int64(2), want[key].rows) << key;
  }
}

// The market of the customer decides, not that of the order. A customer without a market is
// refused even to a caller who has markets, and a caller without markets is refused for any
// customer here.
TEST_F(CreateOrder, LimitedToTheCallersMarkets) {
  struct Case {
    const char* what;
    Caller caller;
    std::string customer;
    int status;
  } cases[] = {
      {"admin, any customer", Admin(), "IZM 3001", 200},
      {"own market", SalesIn({"IST", "ANK"}), "ANK 2001", 200},
      {"other market", SalesIn({"IST", "ANK"}), "IZM 3001", 403},
      {"no markets", SalesIn({}), "IST 1001", 403},
      {"customer without market", SalesIn({"IST"}), "NOPE 0000", 403},
  };
  for (const auto& c : cases) {
    std::string description = kMarker + " scope " + c.what;
    auto r = Call(CreateOrderHandler, Body(Header(c.customer, description), {Line("M", 1)}), c.caller);
    EXPECT_EQ(r.status, c.status) << c.what << r.body;
    // A refusal must also leave no header behind, so the rows are counted as well as the status.
    EXPECT_EQ(OrdersWith(description), c.status == 200 ? 1 : 0) << c.what;
  }
}

// The running number is padded to five digits but never cut: 99999 is followed by 100000, and the
// whole number grows to 13 characters.
TEST_F(CreateOrder, OrderNumbersPastFiveDigits) {
  // Remembered so that the sequence can be put back where it stood.
  int64_t before = Count("SELECT last_value FROM dbo.seq_ordernumber_ws");
  // PostgreSQL takes the value set as already used, so the next one drawn is 99999.
  Sql("SELECT setval('dbo.seq_ordernumber_ws', 99998)");
  std::vector<std::string> numbers;
  for (int i = 0; i < 3; ++i) numbers.push_back(std::string(Create(Header(), {}).at("orderNumber").as_string()));
  // Put back before the comparison, so that other tests draw five-digit numbers again even if it
  // fails.
  Sql("SELECT setval('dbo.seq_ordernumber_ws', $1)", {db::Param::i64(before)});
  EXPECT_EQ(numbers, (std::vector<std::string>{"1-WS-3-99999", "1-WS-3-100000", "1-WS-3-100001"}));
}

// Validation goes through all lines and lists each bad one, where creating an order stops with a
// single refusal. Finding invalid lines is still a 200; only an unreadable body gives 400.
TEST_F(CreateOrder, ValidateReportsEveryInvalidLine) {
  // Blanks and lower case in size, color and item: the line is valid once these are trimmed and
  // upper-cased.
  auto spaced = Line(" m ", 1, " a ", " byz ", " vr25y-gml-001 ");
  auto dash = Line("STD", 1, "", "-", "VR25Y-AKS-001");
  auto unknown = Line("M", 2, " b ", "NOPE");
  unknown["ComboKey"] = " x||y ";
  auto no_item = Line("M", 1);
  no_item.erase("ItemCode");
  // The index reported is the position in this list, counting the valid and unchecked lines, so
  // the bad ones are 3 and 4. The first and last lines name the same variant, yet validation does
  // not report duplicates. The line with quantity 0 is skipped although its color is unknown.
  bj::array lines{spaced, dash, Line("M", 0, "", "NOPE"), unknown, no_item, Line("M", 1)};
  auto r = Call(ValidateOrderHandler, Body(Header(), lines));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/json; charset=utf-8");
  // comboKey appears only for the line that sent one, trimmed. The line without an item is still
  // reported with its color and size, so the client can tell which it is.
  EXPECT_EQ(r.body,
            "{\"invalid\":[{\"index\":3,\"clientKey\":\"b\",\"itemCode\":\"VR25Y-GML-001\",\"colorCode\":\"NOPE\","
            "\"dim1\":\"M\",\"dim2\":\"\",\"qty1\":2,\"comboKey\":\"x||y\",\"reason\":\"prItemVariant’ta yok\"},"
            "{\"index\":4,\"clientKey\":\"\",\"itemCode\":\"\",\"colorCode\":\"BYZ\",\"dim1\":\"M\",\"dim2\":\"\","
            "\"qty1\":1,\"reason\":\"ItemCode boş\"}],\"ok\":false}\n");
  // With nothing to report, "invalid" is an empty list and not left out.
  EXPECT_EQ(Call(ValidateOrderHandler, Body(Header(), {spaced})).body, "{\"invalid\":[],\"ok\":true}\n");
  auto bad = Call(ValidateOrderHandler, "{\"lines\": 5}");
  EXPECT_EQ(bad.status, 400);
  // What follows the prefix is the detail of the parse error, so only the start is compared.
  EXPECT_TRUE(bad.body.starts_with("JSON parse hatası: ")) << bad.body;
}

}  // namespace
}  // namespace korvel::orders::test
