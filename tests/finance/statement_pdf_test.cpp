/*
 * Renders the full statement and its summary to PDF and checks the extracted text, page counts,
 * fonts and error messages. The first tests build their rows in memory and need no database; they
 * cover currency grouping, repeated page headers, an empty statement and missing font or logo
 * files. A separate test checks how each document filters the transaction kinds of a request. The
 * last test goes through the HTTP handlers against the ERP test database, after the fixture class
 * has reloaded the shared book and put the font and logo files into the working directory.
 */
#include "finance/statement_pdf.h"
#include "finance/statement_handlers.h"

#include "auth/claims.h"
#include "finance/statement_fixture.h"
#include "finance/statement_summary_pdf.h"
#include "support/pdf_tools.h"
#include "support/test_env.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace korvel::finance {
namespace {

using testing::PdfFile;

// The order is regular font, bold font, logo. MissingFilesFailTheDocument breaks one position at a
// time and relies on it.
statement_pdf::Files test_files() {
  return {testing::dejavu("DejaVuSans.ttf"), testing::dejavu("DejaVuSans-Bold.ttf"), testing::demo_logo()};
}

// Borc stays 10 whatever balance is passed, so a closing balance added up from the amounts could
// not match the expected values; it has to be taken from the Bakiye of a row.
StatementHeader row(const char* currency, const char* date, const char* no, double balance, int64_t position,
                    std::string description = "Toptan satış faturası") {
  StatementHeader h;
  h.CariKod = "QSA 1234";
  h.CariIsim = "ŞAHİN GİYİM";
  h.BelgeTarihi = date;
  h.VadeTarihi = date;
  h.BelgeNo = no;
  h.IslemTipi = "Invoice";
  h.Aciklama = std::move(description);
  h.ParaBirimi = currency;
  h.Borc = 10;
  h.Bakiye = balance;
  // The row's place in the running order, which may differ from the printed order. It tells which
  // Bakiye is the closing one when several rows share the last date.
  h.HareketSirasi = position;
  return h;
}

// A statement of n invoices in TRY, each with three invoice lines.
struct LongStatement {
  std::vector<StatementHeader> rows;
  // Keyed by document number, the same string as the BelgeNo of the row the lines belong to.
  DetailMap details;
};
LongStatement long_statement(int n) {
  LongStatement s;
  for (int i = 1; i <= n; ++i) {
    std::string no = fmt::format("1-WS-9-{:05d}", i);
    // Every month gets 28 days, so each date is valid and dates rise with i: 27 gives 2025-01-28,
    // 28 gives 2025-02-01 and 60 gives 2025-03-05. The row built last is therefore also the last
    // by date.
    std::string date = fmt::format("2025-{:02d}-{:02d}", 1 + (i / 28) % 12, 1 + i % 28);
    // The balance rises by one per row, so the closing balance shows which row it came from: 60
    // rows end at -123456 + 60 = -123396.
    s.rows.push_back(row("TRY", date.c_str(), no.c_str(), -123456 + i, i,
                         i % 5 == 0 ? "Toptan satış faturası - sezon siparişi, iki parti halinde sevk edildi, "
                                      "kalan ürünler bir sonraki haftaya"
                                    : "Toptan satış faturası"));
    // The middle line has a blank subgroup, which the PDF prints as a dash. Each total agrees with
    // its line: 3 * 1234.5 = 3703.5.
    for (int j = 0; j < 3; ++j)
      s.details[no].push_back(StatementDetail{date, no, "TAKIM ELBİSE", j == 1 ? " " : "SLIM FIT", "YETİŞKİN",
                                              "SLIM FIT", "%70 YÜN %30 POLYESTER", "VR25Y-TKM-002", "GRI", 3, 1234.5,
                                              3703.5});
  }
  return s;
}

TEST(StatementPdf, ClosingBalanceFollowsTheRunningBalance) {
  struct Case {
    const char* what;
    std::vector<StatementHeader> rows;
    double closing;
  } cases[] = {
      {"last by date", {row("TRY", "2025-03-01", "Baslangic_devir", 750, 0), row("TRY", "2025-03-05", "B", 1200, 1),
                        row("TRY", "2025-03-07", "A", 1000, 2)}, 1000},
      // Printed by document number (CK before INV), added up the other way.
      {"tie on the last date", {row("TRY", "2025-03-25", "QS-CK-1", 1000, 4), row("TRY", "2025-03-25", "QS-INV-1", 900, 3)},
       1000},
      {"opening row only", {row("USD", "2025-03-01", "Baslangic_devir", 200, 0)}, 200},
  };
  for (const auto& c : cases) {
    auto groups = statement_pdf::GroupByCurrency(c.rows);
    ASSERT_EQ(groups.size(), 1u) << c.what;
    // The closing balance is the Bakiye of the row with the highest position. In the tie case both
    // rows are dated 03-25, and position 4 (1000) wins over position 3 (900) although QS-INV-1 is
    // printed last.
    EXPECT_DOUBLE_EQ(groups[0].sonBakiye, c.closing) << c.what;
  }
  // Groups in order of first appearance, rows by date then document number.
  std::vector<StatementHeader> rows{row("USD", "2025-03-02", "X", 1, 1), row("TRY", "2025-03-09", "B", 2, 2),
                                    row("TRY", "2025-03-09", "A", 3, 1), row("TRY", "2025-03-01", "Z", 4, 3)};
  // The input is a named vector because the groups hold pointers to rows, which have to stay alive
  // while BelgeNo is read below.
  auto groups = statement_pdf::GroupByCurrency(rows);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].code, "USD");
  std::vector<std::string> order;
  for (const auto* r : groups[1].rows) order.push_back(r->BelgeNo);
  // Z comes first by date. A and B share 03-09 and follow by document number, although A stands
  // after B in the input.
  EXPECT_EQ(order, (std::vector<std::string>{"Z", "A", "B"}));
}

TEST(StatementPdf, LongStatementRepeatsHeadersAndNumbersPages) {
  auto s = long_statement(60);
  // Rows and details are passed by address, so both must outlive the call.
  std::string bytes =
      RenderStatementPdf({"QSA1234", "2025-01-01", "2025-12-31", &s.rows, &s.details}, test_files());
  PdfFile pdf(bytes);
  int pages = pdf.pages();
  // A fatal check, because the lines below index the second to last page and render page 2.
  ASSERT_GT(pages, 10);
  auto texts = pdf.page_texts();
  // One text per page is the precondition for indexing with p - 1 in the loop.
  ASSERT_EQ(texts.size(), static_cast<size_t>(pages));
  for (int p = 1; p <= pages; ++p) {
    const std::string& text = texts[static_cast<size_t>(p - 1)];
    EXPECT_NE(text.find(fmt::format("Sayfa {}", p)), std::string::npos) << p;
    EXPECT_NE(text.find("Cari Hesap Raporu"), std::string::npos) << p;
    // The code is printed as requested, without the blank of the row's CariKod, while the name
    // comes from the rows.
    EXPECT_NE(text.find("Cari: QSA1234 — ŞAHİN GİYİM"), std::string::npos) << p;
    EXPECT_NE(text.find("Tarih Aralığı: 2025-01-01 → 2025-12-31"), std::string::npos) << p;
    // Every page continues the currency table: bar, column headers.
    EXPECT_NE(text.find("Son Bakiye = -123.396,00"), std::string::npos) << p;
    EXPECT_NE(text.find("Açıklama"), std::string::npos) << p;
    EXPECT_NE(text.find("İçerik"), std::string::npos) << p;
  }
  const std::string &first = texts.front(), &last = texts.back();
  EXPECT_NE(first.find("1-WS-9-00001"), std::string::npos);
  EXPECT_NE(first.find("TAKIM ELBİSE"), std::string::npos);
  EXPECT_NE(first.find("%70 YÜN %30 POLYESTER"), std::string::npos);
  EXPECT_NE(first.find("1.234,50"), std::string::npos);
  EXPECT_NE(first.find("3,00"), std::string::npos);  // quantities with two decimals too
  EXPECT_NE(first.find("—"), std::string::npos);     // the blank attribute
  // Here the last page carries invoice lines whose document row stands on
  // the page before: the bar and both column headers are repeated.
  EXPECT_NE(last.find("Son Bakiye"), std::string::npos) << last;
  EXPECT_NE(last.find("Belge No"), std::string::npos) << last;
  EXPECT_NE(last.find("Ana Grup"), std::string::npos) << last;
  // The last document, number 60, has its own row on the second to last page and only its lines
  // run over. A change of layout, font size or row count can move this page break, and then these
  // checks need a new look.
  EXPECT_NE(texts[texts.size() - 2].find("1-WS-9-00060"), std::string::npos);
  // The plus sign follows the tag that PDF puts before the name of an embedded font subset, so
  // this also shows that the bold font is embedded and not just referred to.
  EXPECT_NE(pdf.fonts().find("+DejaVuSans-Bold"), std::string::npos);
  // For a look at the layout: pdftoppm -png of the first two pages.
  if (const char* dir = std::getenv("KORVEL_PDF_LOOK_DIR")) {
    pdf.render_png(1, std::string(dir) + "/statement-1");
    pdf.render_png(2, std::string(dir) + "/statement-2");
  }
}

TEST(StatementPdf, EmptyStatementIsOnePageWithTheHeader) {
  std::vector<StatementHeader> rows;
  DetailMap details;
  PdfFile pdf(RenderStatementPdf({"XYZ9999", "2025-01-01", "2025-01-31", &rows, &details}, test_files()));
  EXPECT_EQ(pdf.pages(), 1);
  std::string text = pdf.text(1);
  EXPECT_NE(text.find("Cari: XYZ9999 —\n"), std::string::npos) << text;  // an empty name
  EXPECT_NE(text.find("Sayfa 1"), std::string::npos) << text;
  // Without rows there is no currency group, hence no table and no column headers.
  EXPECT_EQ(text.find("Belge No"), std::string::npos) << text;
}

TEST(StatementPdf, MissingFilesFailTheDocument) {
  std::vector<StatementHeader> rows{row("TRY", "2025-03-05", "B", 1, 1)};
  DetailMap details;
  struct Case {
    const char* what;
    statement_pdf::Files files;
    const char* error;
  } cases[] = {
      {"regular font", {"/nonexistent/DejaVuSans.ttf", testing::dejavu("DejaVuSans-Bold.ttf"), testing::demo_logo()},
       "undefined font: dejavu"},
      {"bold font", {testing::dejavu("DejaVuSans.ttf"), "/nonexistent/DejaVuSans-Bold.ttf", testing::demo_logo()},
       "undefined font: dejavu-b"},
      {"logo", {testing::dejavu("DejaVuSans.ttf"), testing::dejavu("DejaVuSans-Bold.ttf"), "/nonexistent/logo.jpeg"},
       "cannot open image /nonexistent/logo.jpeg"},
  };
  for (const auto& c : cases) {
    // The summary prints no invoice lines but needs the same three files, so both renderers must
    // fail with the same message.
    for (bool summary : {false, true}) {
      try {
        if (summary)
          RenderStatementSummaryPdf("QSA1234", "a", "b", rows, c.files);
        else
          RenderStatementPdf({"QSA1234", "a", "b", &rows, &details}, c.files);
        // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL
        // would leave the test here.
        ADD_FAILURE() << c.what << ": no error";
      } catch (const render::PdfError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.what << ": " << e.what();
      }
    }
  }
}

TEST(StatementSummaryPdf, RowsOnlyWithoutPageNumbers) {
  auto s = long_statement(80);
  // Put in front of the TRY rows, so that USD appears first and its group opens page 1. Its only
  // row makes the closing balance -42,50.
  s.rows.insert(s.rows.begin(), row("USD", "2025-01-05", "TH-1", -42.5, 1));
  PdfFile pdf(RenderStatementSummaryPdf("QSA1234", "2025-01-01", "2025-12-31", s.rows, test_files()));
  int pages = pdf.pages();
  ASSERT_GT(pages, 1);
  auto texts = pdf.page_texts();
  ASSERT_EQ(texts.size(), static_cast<size_t>(pages));
  for (int p = 1; p <= pages; ++p) {
    const std::string& text = texts[static_cast<size_t>(p - 1)];
    // The summary has no page numbers, unlike the full statement, but it does repeat the title and
    // the column headers on each page.
    EXPECT_EQ(text.find("Sayfa"), std::string::npos) << p;
    EXPECT_NE(text.find("Cari Hesap Raporu"), std::string::npos) << p;
    EXPECT_NE(text.find("Belge No"), std::string::npos) << p;
    EXPECT_EQ(text.find("İçerik"), std::string::npos) << p;  // no invoice lines
  }
  EXPECT_NE(texts.front().find("USD"), std::string::npos);
  EXPECT_NE(texts.front().find("Son Bakiye = -42,50"), std::string::npos);
  EXPECT_NE(texts.back().find("1-WS-9-00080"), std::string::npos);
  if (const char* dir = std::getenv("KORVEL_PDF_LOOK_DIR")) pdf.render_png(1, std::string(dir) + "/summary-1");
}

// Both filters trim the values and drop blank ones. PdfKinds drops "undefined" and "null" in any
// of the spellings used here, while SummaryKinds drops only the lower-case forms, so "Undefined"
// and "NULL" stay in its list as kinds.
TEST(StatementPdf, TransactionKindsOfTheRequest) {
  auto req = http::make_request(
      "GET", "/x?parislemler=%20SATIS%20&parislemler=&parislemler=undefined&parislemler=Undefined&parislemler=NULL"
             "&parislemler=null&parislemler=%20&parislemler=CEK");
  EXPECT_EQ(PdfKinds(QueryValues(req, "parislemler")), (std::vector<std::string>{"SATIS", "CEK"}));
  EXPECT_EQ(SummaryKinds(QueryValues(req, "parislemler")), (std::vector<std::string>{"SATIS", "Undefined", "NULL", "CEK"}));
}

// The handlers read fonts/ and public/ from the working directory: the
// test's own directory gets them.
class StatementPdfRoutes : public ::testing::Test {
 protected:
  // Runs before each test of the class. The fixture deletes its own customers before inserting
  // them, so a repeated run starts from the same rows.
  void SetUp() override {
    KORVEL_REQUIRE_ERP_DB();
    testing::provide_document_files(std::filesystem::current_path());
    testing_fixture::load_statement_fixture();
  }
  // The request is built as if authentication had already run: claims and market codes are set
  // directly. An empty optional means no market list, with which an admin still finds the
  // customer.
  http::Request request(const char* role, std::optional<std::vector<std::string>> markets, const std::string& target) {
    auto req = http::make_request("GET", target);
    auto claims = std::make_shared<auth::Claims>();
    claims->ID = 990012;
    claims->RoleCode = role;
    req.ctx.claims = claims;
    req.ctx.piyasa_codes = std::move(markets);
    return req;
  }
};

TEST_F(StatementPdfRoutes, DocumentsOfTheFixture) {
  auto deps = testing::deps();
  const std::string query =
      "accountcode=QSA1234&startdate=2025-03-01&enddate=2025-03-31&parislemler=SATIS&parislemler=TAHSILAT"
      "&parislemler=CEK&parislemler=undefined";
  {
    auto req = request("admin", std::nullopt, "/api/export-pdf?" + query);
    http::Response res;
    testing::handle(ExportPDFHandler, deps, req, res);
    ASSERT_EQ(res.effective_status(), 200) << res.body;
    EXPECT_EQ(res.headers.get("Content-Type"), "application/pdf");
    EXPECT_EQ(res.headers.get("Content-Disposition"), "inline; filename=statement.pdf");
    PdfFile pdf(res.body);
    EXPECT_EQ(pdf.pages(), 1);
    std::string text = pdf.text(1);
    // 530,00 is the invoice total 2 * 100 + 3 * 110. 1.050,00 is the debit of the TRY opening row,
    // 1000 + 50, before the credit of 300 brings its balance to 750.
    for (const char* s : {"Cari: QSA1234 — ŞAHİN GİYİM", "Son Bakiye = 1.000,00", "Son Bakiye = 280,00", "Sayfa 1",
                          "Açıklama QS-INV-1", "QS-NOATTR", "TAKIM ELBİSE", "530,00", "1.050,00"})
      EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    EXPECT_EQ(text.find("7.000,00"), std::string::npos);    // QSB's entry
    // Nor its invoice of the same number: it would add 100 pieces and 100,00
    // to QSA's line, and a doubled book entry would double the line.
    EXPECT_NE(text.find("\n5,00\n"), std::string::npos) << text;
    // With QSB's 100 pieces at 1 merged in, 5 would become 105 and 530 would become 630. 1.060 is
    // 530 counted twice.
    EXPECT_EQ(text.find("105,00"), std::string::npos) << text;
    EXPECT_EQ(text.find("630,00"), std::string::npos) << text;
    EXPECT_EQ(text.find("1.060,00"), std::string::npos) << text;
  }
  {
    auto req = request("admin", std::nullopt, "/api/exportstamentheaderreport-pdf?" + query);
    http::Response res;
    testing::handle(ExportStatementHeaderReportPDFHandler, deps, req, res);
    ASSERT_EQ(res.effective_status(), 200) << res.body;
    EXPECT_EQ(res.headers.get("Content-Disposition"), "inline; filename=statement-header-report.pdf");
    PdfFile pdf(res.body);
    std::string text = pdf.text(1);
    EXPECT_NE(text.find("Son Bakiye = 1.000,00"), std::string::npos) << text;
    EXPECT_EQ(text.find("QS-NOATTR"), std::string::npos) << text;
  }
  // Another market's customer is not found, for both documents.
  for (auto handler : {ExportPDFHandler, ExportStatementHeaderReportPDFHandler}) {
    auto req = request("finance", std::vector<std::string>{"QSM"},
                       "/api/export-pdf?accountcode=QSB1234&startdate=2025-03-01&enddate=2025-03-31");
    http::Response res;
    testing::handle(handler, deps, req, res);
    EXPECT_EQ(res.effective_status(), 404) << res.body;
    // No claims are attached, and the answer is 401 even though the account code and dates are
    // absent too.
    auto anon = http::make_request("GET", "/api/export-pdf");
    http::Response r401;
    testing::handle(handler, deps, anon, r401);
    EXPECT_EQ(r401.effective_status(), 401);
  }
  // A failing statement query answers with its error text.
  auto bad = request("admin", std::nullopt, "/api/export-pdf?accountcode=QSA1234&startdate=x&enddate=y");
  http::Response res;
  testing::handle(ExportPDFHandler, deps, bad, res);
  EXPECT_EQ(res.effective_status(), 500);
  // rfind with position 0 matches only at the start of the body. The rest is the database's own
  // message and is not compared.
  EXPECT_EQ(res.body.rfind("header sorgu hatası: ", 0), 0u) << res.body;
}

}  // namespace
}  // namespace korvel::finance
