/*
 * Checks the statement queries, their JSON form and the HTTP handlers in front of them against a
 * hand-computed book in the ERP test database. The account code and JSON tests work on plain
 * values. The tests that expect rows reload the fixture first, so none depends on what another
 * left behind, and a changed entry in the fixture changes the counts and balances expected here.
 * Queries called directly are given an account scope, while the handler tests set claims and
 * market codes on the request and expect the scope to follow from them.
 */
#include "finance/statements.h"
#include "finance/statement_handlers.h"

#include "auth/claims.h"
#include "finance/statement_fixture.h"
#include "finance/statement_pdf_queries.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace korvel::finance {
namespace {

using testing_fixture::load_statement_fixture;

// A scope that leaves no customer out, for tests that call the queries without a request.
AccountScope everything() { return AccountScope{true, {}, {}}; }

// Claims and market codes are set directly, as if authentication had already run. Passing nullopt
// for markets leaves the request without a market list, which is not the same as naming one.
http::Request request_as(const char* role, std::optional<std::vector<std::string>> markets, const std::string& target) {
  auto req = http::make_request("GET", target);
  auto claims = std::make_shared<auth::Claims>();
  claims->ID = 990011;
  claims->RoleCode = role;
  req.ctx.claims = claims;
  req.ctx.piyasa_codes = std::move(markets);
  return req;
}

// Splits a comma-separated list into a set, so neither order nor repeats matter to the comparison.
// Empty parts are kept: "" gives one empty string, and "SATIS," gives "SATIS" and an empty string.
std::set<std::string> split(const std::string& s) {
  std::set<std::string> out;
  size_t start = 0;
  for (size_t pos; (pos = s.find(',', start)) != std::string::npos; start = pos + 1) out.insert(s.substr(start, pos - start));
  out.insert(s.substr(start));
  return out;
}

// A code of exactly 7 bytes with at least one digit gets a blank after its third byte; anything
// else is searched as it stands. ABCDEFG has no digit, ABCD1234 has 8 bytes. The rule does not
// look for a blank already there, so "ABC 123" ends up with two.
TEST(Statements, AccountCodeRule) {
  struct Case {
    const char *code, *searched;
  } cases[] = {
      {"ABC1234", "ABC 1234"}, {"ABCD1234", "ABCD1234"}, {"ABCDEFG", "ABCDEFG"}, {"AB12", "AB12"},
      {"1234567", "123 4567"}, {"", ""},                 {"ABC 123", "ABC  123"},  // 7 bytes with a digit
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeAccountCode(c.code), c.searched) << c.code;
}

TEST(Statements, JsonForm) {
  // An empty list is written as null, not as [], and the text ends with a line feed.
  EXPECT_EQ(StatementHeadersJson({}), "null\n");
  EXPECT_EQ(StatementDetailsJson({}), "null\n");
  // Covers the optional parts: a missing Parislemler becomes an empty string, empty Details leave
  // out the "details" key, and the position 3 at the end does not appear in the JSON at all.
  StatementHeader h{"K", "Ad <&>", "2025-03-05", "2025-05-04", "B1", "Invoice", "Açıklama", "TRY", 1.5, 0, -2.25,
                    std::nullopt, {}, 3};
  EXPECT_EQ(StatementHeadersJson({h}),
            "[{\"parislemler\":\"\",\"cari_kod\":\"K\",\"cari_isim\":\"Ad \\u003c\\u0026\\u003e\",\"belge_tarihi\":"
            "\"2025-03-05\",\"vade_tarihi\":\"2025-05-04\",\"belge_no\":\"B1\",\"islem_tipi\":\"Invoice\",\"aciklama\":"
            "\"Açıklama\",\"para_birimi\":\"TRY\",\"borc\":1.5,\"alacak\":0,\"bakiye\":-2.25}]\n");
  h.Parislemler = "SATIS";
  h.Details.push_back(StatementDetail{"2025-03-05", "B1", "A", "B", "C", "D", "E", "U", "R", 2, 3.5, 7});
  auto json = StatementHeadersJson({h});
  // The position 0 makes this a check of the start of the text, so parislemler has to stay the
  // first key.
  EXPECT_EQ(json.rfind("[{\"parislemler\":\"SATIS\",", 0), 0u) << json;
  EXPECT_NE(json.find(",\"details\":[{\"belge_tarihi\":\"2025-03-05\",\"belge_ref_numarasi\":\"B1\",\"urun_ana_grubu\":"
                      "\"A\",\"urun_alt_grubu\":\"B\",\"yetiskin_garson\":\"C\",\"fit\":\"D\",\"icerik\":\"E\","
                      "\"urun_kodu\":\"U\",\"urun_rengi\":\"R\",\"toplam_adet\":2,\"toplam_fiyat\":3.5,"
                      "\"toplam_tutar\":7}]}]"),
            std::string::npos)
      << json;
}

TEST(Statements, RowsAndRunningBalances) {
  KORVEL_REQUIRE_ERP_DB();
  load_statement_fixture();
  StatementParams p{"2025-03-01", "2025-03-31", "QSA1234", "TR", {"SATIS", "TAHSILAT", "CEK"}};
  auto rows = GetStatements(*testing::erp_db(), p, everything());
  // Two opening rows, one per currency, and five movements. The entry of 04-02 lies after the
  // period and QSB's entry belongs to another account.
  ASSERT_EQ(rows.size(), 7u);
  // Ordered by currency, then date; the opening row carries the start date.
  struct Expect {
    const char *currency, *date, *no;
    double debit, credit, balance;
  } expected[] = {
      {"TRY", "2025-03-01", "Baslangic_devir", 1050, 300, 750},
      {"TRY", "2025-03-05", "QS-INV-1", 500, 0, 1200},
      {"TRY", "2025-03-05", "QS-TH-1", 0, 200, 1000},
      {"TRY", "2025-03-25", "QS-INV-1", 0, 100, 900},
      {"TRY", "2025-03-25", "QS-CK-1", 100, 0, 1000},
      {"USD", "2025-03-01", "Baslangic_devir", 200, 0, 200},
      {"USD", "2025-03-10", "QS-INV-2", 80, 0, 280},
  };
  // Rows that tie on currency and date may come in any order.
  for (const auto& e : expected) {
    // Debit and credit are part of the match because QS-INV-1 appears twice in TRY, once as an
    // invoice and once as a payment.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const StatementHeader& r) {
      return r.ParaBirimi == e.currency && r.BelgeTarihi == e.date && r.BelgeNo == e.no && r.Borc == e.debit &&
             r.Alacak == e.credit;
    });
    ASSERT_NE(it, rows.end()) << e.currency << " " << e.no << " " << e.debit;
    // Balances of rows with the same date depend on the order of their ids. If the payment of
    // 03-05 were added first, the pair would read 550 and 1050 instead of 1200 and 1000.
    EXPECT_DOUBLE_EQ(it->Bakiye, e.balance) << e.currency << " " << e.no;
    EXPECT_EQ(it->CariIsim, "ŞAHİN GİYİM");
    if (std::string(e.no) == "Baslangic_devir") {
      EXPECT_EQ(it->CariKod, "QSA 1234");  // the code as searched
      EXPECT_EQ(it->IslemTipi, "Devir");
      EXPECT_EQ(it->Aciklama, "Devir Bakiyesi");
      EXPECT_EQ(it->VadeTarihi, "2025-03-01");
      ASSERT_TRUE(it->Parislemler);
      // CEK was requested but has no entry before March. The entry of the empty kind counts in the
      // TRY balance but is not listed, as that kind was not requested. The USD row lists TAHSILAT
      // too, although its only earlier entry is SATIS: the list is not split by currency.
      EXPECT_EQ(split(*it->Parislemler), (std::set<std::string>{"SATIS", "TAHSILAT"}));
    } else {
      EXPECT_EQ(it->CariKod, "QSA 1234");
      EXPECT_EQ(it->Aciklama, std::string("Açıklama ") + e.no);
    }
  }
  // Compares currency first and date second. Less-or-equal lets rows with the same currency and
  // date pass in either order.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_LE(std::tie(rows[i - 1].ParaBirimi, rows[i - 1].BelgeTarihi), std::tie(rows[i].ParaBirimi, rows[i].BelgeTarihi));
}

TEST(Statements, TransactionKindsAndCodeRule) {
  KORVEL_REQUIRE_ERP_DB();
  load_statement_fixture();
  struct Case {
    const char* what;
    const char* code;
    std::vector<std::string> kinds;
    // Each non-zero count includes the two opening rows, which appear whatever kinds are asked
    // for. CEK gives 2 + 1 = 3, and SATIS gives 2 + QS-INV-1 + QS-INV-2 = 4.
    size_t rows;
  } cases[] = {
      // Only the opening rows: the empty list matches entries of kind '' alone.
      {"no kinds", "QSA1234", {}, 2},
      {"one kind", "QSA1234", {"CEK"}, 3},
      {"untrimmed kind is not trimmed", "QSA1234", {" CEK"}, 2},
      {"quote in a kind is text", "QSA1234", {"CEK' OR '1'='1"}, 2},
      {"code with its blank", "QSA 1234", {"SATIS", "TAHSILAT", "CEK"}, 7},
      {"8-character code unchanged", "QSA12345", {"SATIS"}, 0},
      {"part of a code", "SA 12", {"SATIS"}, 4},
      {"lower case", "qsa1234", {"SATIS"}, 4},
  };
  for (const auto& c : cases) {
    StatementParams p{"2025-03-01", "2025-03-31", c.code, "", c.kinds};
    auto rows = GetStatements(*testing::erp_db(), p, everything());
    EXPECT_EQ(rows.size(), c.rows) << c.what;
  }
  // No kinds: the opening rows still sum every kind, and Parislemler lists
  // the empty kind of the pre-period transfer.
  auto rows = GetStatements(*testing::erp_db(), {"2025-03-01", "2025-03-31", "QSA1234", "", {}}, everything());
  ASSERT_EQ(rows.size(), 2u);
  // TRY sorts before USD, so this is the TRY row: 1000 - 300 + 50 = 750.
  EXPECT_DOUBLE_EQ(rows[0].Bakiye, 750);
  EXPECT_EQ(rows[0].Parislemler, std::optional<std::string>(""));
  // With every kind listed the movements of the period are all there; an
  // earlier start leaves no opening row.
  rows = GetStatements(*testing::erp_db(), {"2024-01-01", "2025-03-31", "QSA1234", "", {"SATIS", "TAHSILAT", "CEK", ""}},
                       everything());
  // Four entries from before March and five from March. The empty kind has to be in the list, or
  // QS-OLD-3 would be missing.
  EXPECT_EQ(rows.size(), 9u);
  for (const auto& r : rows) EXPECT_NE(r.BelgeNo, "Baslangic_devir");
}

TEST(Statements, InvoiceLineBreakdown) {
  KORVEL_REQUIRE_ERP_DB();
  load_statement_fixture();
  // The code is passed with its blank, because this query does not insert one; the case with
  // QSA1234 below finds nothing.
  auto lines = GetStatementDetails(*testing::erp_db(), "QSA 1234", "2025-03-01", "2025-03-31", {}, everything());
  ASSERT_EQ(lines.size(), 3u);
  // Ordered by date, invoice, item; one line per invoice, item and colour.
  EXPECT_EQ(lines[0].BelgeRefNumarasi, "QS-INV-1");
  EXPECT_EQ(lines[0].UrunKodu, "QS-NOATTR");
  EXPECT_EQ(lines[0].UrunAnaGrubu, "");
  EXPECT_EQ(lines[0].Icerik, "");
  EXPECT_DOUBLE_EQ(lines[0].ToplamFiyat, 50);  // absolute prices
  EXPECT_DOUBLE_EQ(lines[0].ToplamTutar, 50);
  EXPECT_EQ(lines[1].UrunKodu, "VR25Y-TKM-002");
  EXPECT_EQ(lines[1].UrunRengi, "GRI");
  EXPECT_EQ(lines[1].UrunAnaGrubu, "TAKIM ELBİSE");
  // The fixture does not insert item attributes, so apart from the main group these values are
  // only required to be present.
  EXPECT_FALSE(lines[1].UrunAltGrubu.empty());
  EXPECT_FALSE(lines[1].YetiskinGarson.empty());
  EXPECT_FALSE(lines[1].Fit.empty());
  EXPECT_FALSE(lines[1].Icerik.empty());
  // Two invoice lines of the same item and colour become one: 2 + 3 = 5 pieces, prices 100 + 110 =
  // 210, amount 2 * 100 + 3 * 110 = 530.
  EXPECT_DOUBLE_EQ(lines[1].ToplamAdet, 5);
  EXPECT_DOUBLE_EQ(lines[1].ToplamFiyat, 210);  // a sum of unit prices
  EXPECT_DOUBLE_EQ(lines[1].ToplamTutar, 530);
  EXPECT_EQ(lines[2].BelgeRefNumarasi, "QS-INV-2");

  struct Case {
    const char* what;
    std::string code;
    std::vector<std::string> kinds;
    size_t lines;
  } cases[] = {
      {"one blank kind adds no condition", "QSA 1234", {" "}, 3},
      {"two blank kinds match nothing", "QSA 1234", {" ", ""}, 0},
      {"kinds are trimmed", "QSA 1234", {" SATIS "}, 3},
      {"other kind", "QSA 1234", {"TAHSILAT"}, 0},
      {"no blank inserted here", "QSA1234", {}, 0},
      // Both customers; QSB's invoice of the same number, item and colour
      // falls into the same group (grouped by invoice, not by account).
      {"a part of the code", "QS", {}, 3},
  };
  for (const auto& c : cases) {
    auto got = GetStatementDetails(*testing::erp_db(), c.code, "2025-03-01", "2025-03-31", c.kinds, everything());
    // TAHSILAT gives no lines although a payment in the period carries the number QS-INV-1. The
    // kind that counts is that of the book entry the invoice points to, here SATIS, not that of an
    // entry with the same number.
    EXPECT_EQ(got.size(), c.lines) << c.what;
  }
}

TEST(Statements, OnlyTheCallersCustomers) {
  KORVEL_REQUIRE_ERP_DB();
  load_statement_fixture();
  auto deps = testing::deps();
  struct Case {
    const char* what;
    const char* role;
    // The market codes decide for the sales role: QSM covers QSA only, and without a list nothing
    // is found. The admin role needs no list. A customer outside the scope gives 404, the same
    // answer as one that does not exist.
    std::optional<std::vector<std::string>> markets;
    const char* target;
    int status;
  } cases[] = {
      {"own customer", "sales", std::vector<std::string>{"QSM"}, "/api/statements?accountcode=QSA1234&startdate=2025-03-01&enddate=2025-03-31&parislemler=SATIS", 200},
      {"other market", "sales", std::vector<std::string>{"QSM"}, "/api/statements?accountcode=QSB1234&startdate=2025-03-01&enddate=2025-03-31&parislemler=SATIS", 404},
      {"no markets", "sales", std::nullopt, "/api/statements?accountcode=QSA1234&startdate=2025-03-01&enddate=2025-03-31", 404},
      {"administrator", "admin", std::nullopt, "/api/statements?accountcode=QSB1234&startdate=2025-03-01&enddate=2025-03-31&parislemler=SATIS", 200},
  };
  for (const auto& c : cases) {
    auto req = request_as(c.role, c.markets, c.target);
    http::Response res;
    testing::handle(GetStatementHeadersHandler, deps, req, res);
    EXPECT_EQ(res.effective_status(), c.status) << c.what << ": " << res.body;
  }
  // A substring that covers both customers shows only the caller's own.
  auto req = request_as("sales", std::vector<std::string>{"QSM"},
                        "/api/statements?accountcode=QS&startdate=2025-03-01&enddate=2025-03-31&parislemler=SATIS");
  http::Response res;
  testing::handle(GetStatementHeadersHandler, deps, req, res);
  EXPECT_EQ(res.effective_status(), 200);
  // 7000 is the debit of QSB's entry. QSA has an entry with the same number, so the number alone
  // would not show whose row came back.
  EXPECT_EQ(res.body.find("7000"), std::string::npos) << res.body;
  EXPECT_NE(res.body.find("QS-INV-1"), std::string::npos) << res.body;

  // The breakdown route: path variable, same scope.
  for (auto [account, status] : {std::pair{"QSA 1234", 200}, std::pair{"QSB 1234", 404}}) {
    auto r = request_as("sales", std::vector<std::string>{"QSM"}, "/api/statements/x/details?startdate=2025-03-01&enddate=2025-03-31");
    // The account is read from the path variable, not from the "x" in the URL. No router runs
    // here, so the test fills it in.
    r.ctx.path_vars = {{"id", account}};
    http::Response out;
    testing::handle(GetStatementDetailsHandler, deps, r, out);
    EXPECT_EQ(out.effective_status(), status) << account << ": " << out.body;
  }
}

// Loads no fixture, because the requests fail on a malformed date or on missing claims and expect
// no rows. Each date case breaks only one of the two dates, the start for the headers and the end
// for the details.
TEST(Statements, ErrorsAreReportedAsPlainText) {
  KORVEL_REQUIRE_ERP_DB();
  auto deps = testing::deps();
  auto req = request_as("admin", std::nullopt, "/api/statements?accountcode=QSA1234&startdate=not-a-date&enddate=2025-03-31");
  http::Response res;
  testing::handle(GetStatementHeadersHandler, deps, req, res);
  EXPECT_EQ(res.effective_status(), 500);
  // Only the start of the body is compared, since the text after the prefix comes from the
  // database.
  EXPECT_EQ(res.body.rfind("Error fetching statements: MSSQL query error: ", 0), 0u) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8");

  auto r2 = request_as("admin", std::nullopt, "/api/statements/x/details?startdate=2025-03-01&enddate=bad");
  r2.ctx.path_vars = {{"id", "QSA 1234"}};
  http::Response out;
  testing::handle(GetStatementDetailsHandler, deps, r2, out);
  EXPECT_EQ(out.effective_status(), 500);
  EXPECT_EQ(out.body.rfind("Error fetching statement details: detay sorgu hatası: ", 0), 0u) << out.body;

  for (auto handler : {GetStatementHeadersHandler, GetStatementDetailsHandler}) {
    auto anon = http::make_request("GET", "/api/statements");
    http::Response r;
    testing::handle(handler, deps, anon, r);
    EXPECT_EQ(r.effective_status(), 401);
    EXPECT_EQ(r.body, "unauthorized\n");
  }
}

TEST(StatementPdfQueries, InvoiceLinesOfTheStatementsAccountsOnly) {
  KORVEL_REQUIRE_ERP_DB();
  load_statement_fixture();
  auto statement = GetStatementsPDF(*testing::erp_db(), "QSA1234", "2025-03-01", "2025-03-31",
                                    {" SATIS ", "TAHSILAT", "CEK", " "}, everything());
  // The same seven rows as from GetStatements, although the kinds carry blanks: this query trims
  // them and ignores the blank one.
  ASSERT_EQ(statement.rows.size(), 7u);
  // Every document number in row order, the repeated one twice.
  EXPECT_EQ(std::count(statement.belgeNos.begin(), statement.belgeNos.end(), "QS-INV-1"), 2);
  EXPECT_EQ(statement.rows.front().CariKod, "%QSA 1234%");  // the pattern as bound
  // The PDF uses this position to find the closing balance when dates tie, so each movement needs
  // one. Opening rows are left out of the check.
  for (const auto& r : statement.rows)
    if (r.BelgeNo != "Baslangic_devir") EXPECT_GT(r.HareketSirasi, 0) << r.BelgeNo;

  auto belgeNos = statement.belgeNos;
  belgeNos.push_back("QS'Q");  // a quote in a number is only data
  auto map = GetDetailsMapPDF(*testing::erp_db(), belgeNos, "QSA1234", "2025-03-01", "2025-03-31", everything());
  // Only numbers with an invoice get a key. The payment, the cheque entry, the opening rows and
  // the added QS'Q leave none behind.
  ASSERT_EQ(map.size(), 2u);
  const auto& inv1 = map.at("QS-INV-1");
  // The code goes in without its blank and still finds QSA, unlike in GetStatementDetails.
  ASSERT_EQ(inv1.size(), 2u);  // QSB's invoice of the same number is not there, nothing doubled
  EXPECT_EQ(inv1[0].UrunKodu, "QS-NOATTR");
  EXPECT_DOUBLE_EQ(inv1[1].ToplamAdet, 5);
  EXPECT_DOUBLE_EQ(inv1[1].ToplamTutar, 530);
  EXPECT_EQ(map.at("QS-INV-2").size(), 1u);
  // An empty list of numbers gives an empty map, not the details of all invoices of the account.
  EXPECT_TRUE(GetDetailsMapPDF(*testing::erp_db(), {}, "QSA1234", "2025-03-01", "2025-03-31", everything()).empty());
}

}  // namespace
}  // namespace korvel::finance
