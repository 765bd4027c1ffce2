// One incomplete ERP row never fails a list, an export or a document for
// everyone: orders whose date, time, customer, number and amounts are NULL,
// and account-book entries without dates, are read as the nullable values
// read everywhere else (empty text, 0 or null).
#include "auth/claims.h"
#include "finance/statement_handlers.h"
#include "orders/order_handlers.h"
#include "orders/order_list_handlers.h"
#include "orders/order_pdf_handler.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

namespace korvel::orders {
namespace {

namespace bj = boost::json;

// QNL 0001 is a customer of market QNL; order ...0a1 is listed under it,
// order ...0a2 has no customer at all. Both lack date, time, number,
// currency and every amount.
constexpr const char* kListed = "0e000000-0000-4000-8000-0000000000a1";
constexpr const char* kNoCustomer = "0e000000-0000-4000-8000-0000000000a2";

void Exec(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

// Works by fixed ids and one account code, so it also clears rows left by a run that stopped
// early. Children go first: currency rows are found through trOrderLine, and once the lines are
// gone the subselect would match nothing and leave them behind. The ids are written out, so a
// change to kListed or kNoCustomer must be repeated here and in InsertRows.
void RemoveRows() {
  Exec("DELETE FROM dbo.trOrderLineCurrency WHERE OrderLineID IN (SELECT OrderLineID FROM dbo.trOrderLine "
       "WHERE OrderHeaderID IN ('0e000000-0000-4000-8000-0000000000a1', '0e000000-0000-4000-8000-0000000000a2'))");
  Exec("DELETE FROM dbo.trOrderLine WHERE OrderHeaderID IN "
       "('0e000000-0000-4000-8000-0000000000a1', '0e000000-0000-4000-8000-0000000000a2')");
  // By id and not by account code, because the second order has no customer and would not match.
  Exec("DELETE FROM dbo.trOrderHeader WHERE OrderHeaderID IN "
       "('0e000000-0000-4000-8000-0000000000a1', '0e000000-0000-4000-8000-0000000000a2')");
  Exec("DELETE FROM dbo.trCurrAccBookCurrency WHERE CurrAccBookID IN (SELECT CurrAccBookID FROM dbo.trCurrAccBook "
       "WHERE CurrAccCode = 'QNL 0001')");
  Exec("DELETE FROM dbo.trCurrAccBookATAttribute WHERE CurrAccBookID IN (SELECT CurrAccBookID FROM dbo.trCurrAccBook "
       "WHERE CurrAccCode = 'QNL 0001')");
  Exec("DELETE FROM dbo.trCurrAccBook WHERE CurrAccCode = 'QNL 0001'");
  Exec("DELETE FROM dbo.prCurrAccAttribute WHERE CurrAccCode = 'QNL 0001'");
  Exec("DELETE FROM dbo.cdCurrAccDesc WHERE CurrAccCode = 'QNL 0001'");
  Exec("DELETE FROM dbo.cdCurrAcc WHERE CurrAccCode = 'QNL 0001'");
}

void InsertRows() {
  Exec("INSERT INTO dbo.cdCurrAcc (CurrAccTypeCode, CurrAccCode) VALUES (3, 'QNL 0001')");
  Exec("INSERT INTO dbo.cdCurrAccDesc (CurrAccTypeCode, CurrAccCode, LangCode, CurrAccDescription) "
       "VALUES (3, 'QNL 0001', 'TR', 'EKSİK KAYIT')");
  Exec("INSERT INTO dbo.prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode) "
       "VALUES (3, 'QNL 0001', 1, 'QNL')");
  // Only what makes an order an open wholesale order; everything else NULL.
  Exec("INSERT INTO dbo.trOrderHeader (OrderHeaderID, OrderTypeCode, ProcessCode, IsClosed, CurrAccTypeCode, "
       "CurrAccCode) VALUES ('0e000000-0000-4000-8000-0000000000a1', 1, 'WS', false, 3, 'QNL 0001'), "
       "('0e000000-0000-4000-8000-0000000000a2', 1, 'WS', false, NULL, NULL)");
  // One line per order, neither with a quantity. The first names an item and is closed; the second
  // has no item, color or closed flag, so NULL reaches those columns of a line as well.
  Exec("INSERT INTO dbo.trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemCode, ColorCode, IsClosed) VALUES "
       "('0e000000-0000-4000-8000-0000000001a1', '0e000000-0000-4000-8000-0000000000a1', 1, 'VR25Y-GML-001', 'BYZ', true), "
       "('0e000000-0000-4000-8000-0000000001a2', '0e000000-0000-4000-8000-0000000000a2', 1, NULL, NULL, NULL)");
  // The currency rows exist but carry no amounts, so the total of 0 expected later comes from NULL
  // values and not from an absent row.
  Exec("INSERT INTO dbo.trOrderLineCurrency (OrderLineID, CurrencyCode) VALUES "
       "('0e000000-0000-4000-8000-0000000001a1', 'TRY'), ('0e000000-0000-4000-8000-0000000001a2', 'TRY')");
  // Book entries without a due date, and without any date at all.
  Exec("INSERT INTO dbo.trCurrAccBook (CurrAccBookID, CurrAccTypeCode, CurrAccCode, DocumentDate, DueDate, "
       "RefNumber, LineDescription, DocCurrencyCode) VALUES "
       "('0e000000-0000-4000-8000-0000000002a1', 3, 'QNL 0001', '2025-03-10', NULL, NULL, NULL, 'TRY'), "
       "('0e000000-0000-4000-8000-0000000002a2', 3, 'QNL 0001', NULL, NULL, 'QN-2', NULL, 'TRY')");
  Exec("INSERT INTO dbo.trCurrAccBookATAttribute (CurrAccBookID, AttributeTypeCode, AttributeCode) VALUES "
       "('0e000000-0000-4000-8000-0000000002a1', 1, 'SATIS'), ('0e000000-0000-4000-8000-0000000002a2', 1, 'SATIS')");
  Exec("INSERT INTO dbo.trCurrAccBookCurrency (CurrAccBookID, CurrencyCode, Debit, Credit) VALUES "
       "('0e000000-0000-4000-8000-0000000002a1', 'TRY', 100, 0), ('0e000000-0000-4000-8000-0000000002a2', 'TRY', 5, 0)");
}

class NullRows : public ::testing::Test {
 protected:
  // RemoveRows comes before InsertRows because the ids are fixed and leftovers of an interrupted
  // run would be inserted a second time.
  void SetUp() override {
    KORVEL_REQUIRE_ERP_DB();
    KORVEL_REQUIRE_APP_DB();
    testing::provide_document_files(std::filesystem::current_path());
    RemoveRows();
    InsertRows();
  }
  // GoogleTest calls TearDown even after a skipped SetUp, so the connection has to be checked
  // again before anything is deleted through it.
  void TearDown() override {
    if (testing::erp_db()) RemoveRows();
  }

  // Hands an administrator's request straight to the handler, without routing. A path variable is
  // therefore not taken from the target: it has to be given in id as well, already decoded, as
  // "QNL 0001" is for QNL%200001. An empty id sets none.
  static http::Response Get(RouteHandler handler, const std::string& target, const std::string& id = "") {
    auto req = http::make_request("GET", target);
    auto claims = std::make_shared<auth::Claims>();
    claims->ID = 990071;
    claims->RoleCode = "admin";
    req.ctx.claims = claims;
    if (!id.empty()) req.ctx.path_vars = {{"id", id}};
    http::Response res;
    testing::handle(handler, testing::deps(), req, res);
    return res;
  }
};

// Returns a pointer into the list, or nullptr when no order has the id. The list must outlive any
// use of the order, so callers that read its fields keep the parsed value in a variable.
const bj::object* FindOrder(const bj::value& list, const std::string& id) {
  // The list answers identifiers in upper case.
  std::string upper;
  for (char c : id) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  for (const auto& o : list.as_array())
    if (o.as_object().at("OrderHeaderID").as_string() == upper) return &o.as_object();
  return nullptr;
}

TEST_F(NullRows, ListsAndExportAnswerWithTheIncompleteOrder) {
  // The second target has to find the order through its customer, since its number is NULL and
  // cannot match.
  for (const char* target : {"/api/orders/list", "/api/orders/list?search=QNL"}) {
    auto res = Get(OrderListRoute, target);
    ASSERT_EQ(res.effective_status(), 200) << target << ": " << res.body;
    auto list = bj::parse(res.body);
    const auto* o = FindOrder(list, kListed);
    ASSERT_NE(o, nullptr) << target << ": the order is left out";
    EXPECT_EQ(o->at("OrderDate").as_string(), "");
    EXPECT_EQ(o->at("OrderNumber").as_string(), "");
    EXPECT_EQ(o->at("CreditableConfirmedDate").as_string(), "");
    EXPECT_EQ(o->at("TotalAmount").to_number<double>(), 0);
  }
  // Close-ready needs a total above 0: the order is not listed, and the list answers.
  auto ready = Get(OrderCloseReadyListRoute, "/api/orders/close-ready");
  ASSERT_EQ(ready.effective_status(), 200) << ready.body;
  EXPECT_EQ(FindOrder(bj::parse(ready.body), kListed), nullptr);

  auto xlsx = Get(OrderListExcelRoute, "/api/orders/export");
  EXPECT_EQ(xlsx.effective_status(), 200) << xlsx.body;
  EXPECT_EQ(xlsx.headers.get("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

TEST_F(NullRows, OrderReadAndFormAnswerForBothOrders) {
  for (const char* id : {kListed, kNoCustomer}) {
    auto read = Get(GetOrderByIDHandler, std::string("/api/order/get/") + id, id);
    ASSERT_EQ(read.effective_status(), 200) << id << ": " << read.body;
    auto order = bj::parse(read.body).as_object();
    // Checked before the text is read: as_string throws on a JSON null, and this line then shows
    // that the type was wrong.
    EXPECT_TRUE(order.at("header").as_object().at("OrderDate").is_string());
    EXPECT_EQ(order.at("header").as_object().at("OrderDate").as_string(), "") << id;
    EXPECT_EQ(order.at("lines").as_array().size(), 1u) << id;

    auto pdf = Get(OrderPDFHandler, std::string("/api/order/pdf/") + id, id);
    ASSERT_EQ(pdf.effective_status(), 200) << id << ": " << pdf.body;
    std::string text = testing::PdfFile(pdf.body).text();
    // No date in the ERP prints no date, not the first day of year 1.
    EXPECT_EQ(text.find("01.01.0001"), std::string::npos) << id;
    // The label stays although its value is empty. Finding it also shows that text was extracted
    // at all, without which the check for the absent date would pass on a blank result.
    EXPECT_NE(text.find("Sipariş Tarihi:"), std::string::npos) << id;
  }
}

TEST_F(NullRows, StatementsAndTheirDocumentsAnswer) {
  // The account is given without its blank, QNL0001 for the stored QNL 0001, so the rows appear
  // only if the handler matches the two. SATIS is the attribute InsertRows gives both entries, and
  // the dates take in the entry of 2025-03-10.
  const std::string query = "?accountcode=QNL0001&startdate=2025-01-01&enddate=2025-12-31&parislemler=SATIS";
  auto rows = Get(finance::GetStatementHeadersHandler, "/api/statements" + query);
  ASSERT_EQ(rows.effective_status(), 200) << rows.body;
  bool seen = false;
  // Held in a variable because before C++23 a range-for over an array inside a temporary does not
  // keep that temporary alive.
  const bj::value answer = bj::parse(rows.body);
  for (const auto& r : answer.as_array()) {
    const auto& o = r.as_object();
    // Picks out the entry that has a document date; the one without any date is not looked for.
    // seen keeps the test from passing when the entry is absent and the checks inside never run.
    if (o.at("belge_tarihi").as_string() == "2025-03-10") {
      seen = true;
      EXPECT_EQ(o.at("vade_tarihi").as_string(), "");
      EXPECT_EQ(o.at("belge_no").as_string(), "");
    }
  }
  EXPECT_TRUE(seen) << rows.body;
  auto details = Get(finance::GetStatementDetailsHandler, "/api/statements/QNL%200001/details" + query, "QNL 0001");
  EXPECT_EQ(details.effective_status(), 200) << details.body;
  for (auto handler : {finance::ExportPDFHandler, finance::ExportStatementHeaderReportPDFHandler}) {
    auto pdf = Get(handler, "/api/export-pdf" + query);
    ASSERT_EQ(pdf.effective_status(), 200) << pdf.body;
    EXPECT_EQ(pdf.headers.get("Content-Type"), "application/pdf");
  }
}

}  // namespace
}  // namespace korvel::orders
