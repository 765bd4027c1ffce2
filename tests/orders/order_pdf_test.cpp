/*
 * Requests order forms from the PDF handler and checks the page count, text and headers of the
 * result, along with the answers to refused requests. Each test runs in a directory of its own,
 * asks for an order under a given role and market list, and reads the returned bytes back with
 * PdfFile. The orders are not created here: the ERP data must already hold them, with the lines,
 * rates and descriptions the expectations name.
 */
#include "orders/order_pdf_handler.h"

#include "auth/claims.h"
#include "base/log.h"
#include "render/currency_format.h"
#include "support/capture_log.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace korvel::orders {
using render::formatCurrencyTR;
namespace {

namespace fs = std::filesystem;

constexpr const char* kThreePageOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000901";
constexpr const char* kWrappingOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000902";
constexpr const char* kNoLinesOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000020";
constexpr const char* kIhrOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000009";  // customer of market IHR

// Runs the handler in a working directory of its own with the fonts and the logo.
class OrderPdfTest : public ::testing::Test {
 protected:
  // The old directory is stored before the new one is made, since TearDown takes an empty old_ for
  // a skipped setup. The process id keeps test processes running side by side out of each other's
  // files.
  void SetUp() override {
    KORVEL_REQUIRE_ERP_DB();
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("korvel-orderpdf-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    testing::provide_document_files(dir_);
    fs::current_path(dir_);
  }
  // Leaves the directory before deleting it, so later tests do not start in one that no longer
  // exists.
  void TearDown() override {
    if (old_.empty()) return;
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  struct Caller {
    std::string role = "admin";
    // No value and an empty list are different callers: the first has no market list on the
    // request, the second has one that names no market.
    std::optional<std::vector<std::string>> markets;
  };

  // An overload because GCC and Clang refuse Caller{} as a default argument inside the enclosing
  // class, where Caller's member defaults are not yet usable.
  http::Response get(const std::string& id) { return get(id, Caller{}); }
  http::Response get(const std::string& id, const Caller& caller) {
    auto req = http::make_request("GET", "/api/order/pdf/" + id);
    req.ctx.path_vars = {{"id", id}};
    auto claims = std::make_shared<auth::Claims>();
    claims->ID = 990012;
    claims->RoleCode = caller.role;
    req.ctx.claims = claims;
    req.ctx.piyasa_codes = caller.markets;
    http::Response res;
    testing::handle(OrderPDFHandler, testing::deps(), req, res);
    return res;
  }

  // The statement must return a row with a float8 in its first column, hence the cast in the SQL
  // below; sum gives one row even when no line matches.
  double erp_number(const std::string& sql) {
    auto rs = testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {});
    return rs.rows.front().f64(0);
  }

  fs::path old_, dir_;
};

TEST_F(OrderPdfTest, ALongOrderRunsOverThreePagesWithItsHeaderOnEach) {
  auto res = get(kThreePageOrder);
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "application/pdf");
  EXPECT_EQ(res.headers.get("Content-Disposition"), "inline; filename=\"ORDER_1-WS-3-00901.pdf\"");

  testing::PdfFile pdf(res.body);
  ASSERT_EQ(pdf.pages(), 3) << pdf.info();
  // Quantities are rounded before they are multiplied: 2.4 pieces at 10 count as 20, not 24. With
  // 10 percent VAT a subtotal of 1000 must then print as 1100.
  double subtotal = erp_number(
      "SELECT sum(round(Qty1) * Price)::float8 FROM dbo.trOrderLine WHERE OrderHeaderID = '" +
      std::string(kThreePageOrder) + "'");
  ASSERT_GT(subtotal, 0);

  std::string first = pdf.text(1);
  for (const std::string& want : std::vector<std::string>{
           "VARNE TEKSTİL - SİPARİŞ FORMU", "Sipariş No: 1-WS-3-00901", "Cari Kod: IST 1001", "Sipariş Genel Açıklaması:",
        "TOPLAM TUTAR", "KDV (%10)", "KDV DAHİL TOPLAM TUTAR", "GÖMLEK", "TAKIM ELBİSE", "AKSESUAR", "TERMİN",
        "Sayfa 1/3", formatCurrencyTR(subtotal) + " TRY", formatCurrencyTR(subtotal * 1.1) + " TRY"})
    EXPECT_NE(first.find(want), std::string::npos) << want << "\n" << first;

  for (int page : {2, 3}) {
    std::string text = pdf.text(page);
    EXPECT_NE(text.find("Sipariş No: 1-WS-3-00901"), std::string::npos) << page;
    EXPECT_NE(text.find("MODEL"), std::string::npos) << page;
    EXPECT_NE(text.find("Sayfa " + std::to_string(page) + "/3"), std::string::npos) << page;
    // Continuation pages have neither the description box nor the totals.
    EXPECT_EQ(text.find("Sipariş Genel Açıklaması:"), std::string::npos) << page;
    // These words are also part of KDV DAHİL TOPLAM TUTAR, so their absence rules out both totals.
    EXPECT_EQ(text.find("TOPLAM TUTAR"), std::string::npos) << page;
  }
  // Every main group closes with its summary bar.
  std::string all = pdf.text();
  EXPECT_NE(all.find("TOPLAM ERKEK PANTOLON ADET:"), std::string::npos);
  EXPECT_NE(pdf.fonts().find("DejaVuSans-Bold"), std::string::npos) << pdf.fonts();
  EXPECT_EQ(pdf.fonts().find(" no  "), std::string::npos) << "every font embedded:\n" << pdf.fonts();

  if (const char* out = std::getenv("KORVEL_KEEP_PDF_PNG")) pdf.render_png(1, out);
}

TEST_F(OrderPdfTest, AnOrderWithoutLinesIsOnePageWithZeroTotals) {
  auto res = get(kNoLinesOrder);
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  testing::PdfFile pdf(res.body);
  EXPECT_EQ(pdf.pages(), 1);
  std::string text = pdf.text();
  EXPECT_NE(text.find("0,00 EUR"), std::string::npos) << text;
  EXPECT_NE(text.find("AÇIKLAMA"), std::string::npos);
  EXPECT_NE(text.find("Sayfa 1/1"), std::string::npos);
  EXPECT_EQ(text.find("ADET:"), std::string::npos) << "no summary bar";
  EXPECT_EQ(text.find("KDV"), std::string::npos) << "no VAT line without lines";
}

TEST_F(OrderPdfTest, LongDescriptionsWrapInsideTheirCells) {
  auto res = get(kWrappingOrder);
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  testing::PdfFile pdf(res.body);
  EXPECT_EQ(pdf.pages(), 1);
  std::string text = pdf.text();
  // The order description is several lines long and every word of it is printed.
  for (const char* word : {"Teslimat", "aksesuarlar.", "Onaysız"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
  EXPECT_NE(text.find("KDV (%10)"), std::string::npos) << "the first positive rate, not the accessory's 20";
  if (const char* out = std::getenv("KORVEL_KEEP_PDF_PNG2")) pdf.render_png(1, out);
}

// Only an empty id answers 400. An unknown order, a malformed id and an order of another market
// answer alike, so the reply does not reveal that the order exists.
TEST_F(OrderPdfTest, RefusalsAndFailures) {
  struct Case {
    const char* what;
    std::string id;
    Caller caller;
    int status;
    std::string body;
  } cases[] = {
      {"empty id", "", Caller{}, 400, "missing order id\n"},
      {"unknown order", "3f6c2a10-5b7e-4c1d-9a2e-00000000ffff", Caller{}, 500, "header not found\n"},
      {"not an id", "abc", Caller{}, 500, "header not found\n"},
      {"other market", kIhrOrder, Caller{"sales", std::vector<std::string>{"IST", "ANK"}}, 500, "header not found\n"},
      {"no markets", kIhrOrder, Caller{"sales", std::vector<std::string>{}}, 500, "header not found\n"},
  };
  for (const auto& c : cases) {
    testing::CaptureLog log;
    auto res = get(c.id, c.caller);
    EXPECT_EQ(res.effective_status(), c.status) << c.what;
    EXPECT_EQ(res.body, c.body) << c.what;
  }
  // The same order opens once the list holds its market, and for an administrator even with an
  // empty list, which shows that the refusals above came from the market.
  EXPECT_EQ(get(kIhrOrder, Caller{"sales", std::vector<std::string>{"IHR"}}).effective_status(), 200);
  EXPECT_EQ(get(kIhrOrder, Caller{"admin", std::vector<std::string>{}}).effective_status(), 200);
}

}  // namespace
}  // namespace korvel::orders
