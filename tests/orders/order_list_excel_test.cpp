/*
 * Sends GET requests to the order export route, has an external Python script read the returned
 * workbook back, and compares its cells with the fixture's orders. In each of these tests the
 * fixture is loaded first, then export_as yields the response, read_workbook turns its body into
 * JSON rows, and numbers or cell picks values out of them. Where a test needs altered ERP rows, it
 * changes them through its own RolledBackErp and hands that same object to the export. One test
 * skips the route and gives a hand-built result set straight to the row reader.
 */
#include "orders/order_list_excel.h"
#include "orders/order_list_handlers.h"

#include "base/json_reader.h"
#include "orders/order_list_fixture.h"
#include "support/capture_log.h"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace korvel::orders {
namespace {

namespace bj = boost::json;
using testing::kUserWithMarket;
using testing::kUserWithoutMarkets;
using testing::request_as;

// The workbook as a spreadsheet reader sees it (openpyxl, Debian's
// python3-openpyxl): sheet names, and per row of the first sheet each
// cell's value, data type ("s" text, "n" number) and number format.
constexpr const char* kReader = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = [[{"v": c.value, "t": c.data_type, "f": c.number_format} for c in row]
        for row in ws.iter_rows(min_col=1, max_col=14)]
print(json.dumps({"sheets": wb.sheetnames, "rows": rows}))
)";

// Each element of rows is an array of {"v", "t", "f"} objects, one per column. Row 0 holds the
// titles, so orders begin at index 1.
struct Workbook {
  std::vector<std::string> sheets;
  bj::array rows;
};

// Writes the workbook and the script to a directory named after the process id, so test processes
// running side by side do not collide. Calls within one process share that directory and must
// follow one another.
Workbook read_workbook(const std::string& bytes) {
  auto dir = std::filesystem::temp_directory_path() / fmt::format("korvel-xlsx-{}", getpid());
  std::filesystem::create_directories(dir);
  auto file = dir / "orders.xlsx";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Python opens it. A named stream would still be open, perhaps with unwritten data, when
  // the command runs.
  std::ofstream(file, std::ios::binary) << bytes;
  auto script = dir / "read.py";
  std::ofstream(script) << kReader;
  // Standard error is merged into the output so that a Python traceback ends up in the exception
  // text. It also means that anything the reader prints besides the JSON makes the parse below
  // fail.
  std::string cmd = fmt::format("/usr/bin/python3 {} {} 2>&1", script.string(), file.string());
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // Removed before the status is looked at, so a failed read leaves no files behind either.
  std::filesystem::remove_all(dir);
  if (status != 0) throw std::runtime_error("the reader failed: " + out);
  auto doc = json::parse(out);
  Workbook wb;
  for (const auto& s : doc.at("sheets").as_array()) wb.sheets.emplace_back(s.as_string());
  wb.rows = doc.at("rows").as_array();
  return wb;
}

// The query is appended as it stands: it needs its leading "?" and must already be
// percent-encoded. Tests with altered ERP data pass their own deps.
http::Response export_as(const std::string& role, int64_t id, const std::string& query,
                         const AppDeps& deps = testing::deps()) {
  auto req = request_as(role, id, "GET", "/api/orders/export" + query);
  http::Response res;
  testing::handle(OrderListExcelRoute, deps, req, res);
  return res;
}

// Order number (column A) of every data row.
std::vector<std::string> numbers(const Workbook& wb) {
  std::vector<std::string> out;
  for (size_t i = 1; i < wb.rows.size(); ++i) out.emplace_back(wb.rows[i].as_array()[0].at("v").as_string());
  return out;
}

// Finds the row by order number and returns the cell at the zero-based column, so 7 is "Tutar".
// The result refers into wb, which must therefore outlive it. A missing order throws, which fails
// the test with its number instead of comparing against nothing.
const bj::object& cell(const Workbook& wb, const std::string& number, size_t col) {
  for (size_t i = 1; i < wb.rows.size(); ++i) {
    const auto& row = wb.rows[i].as_array();
    if (row[0].at("v") == number.c_str()) return row[col].as_object();
  }
  throw std::runtime_error("no row " + number);
}

// The day comes from the database's CURRENT_DATE, so the clock and time zone of the test process
// play no part in it.
std::string today_minus(int days) {
  auto rs = testing::erp_db()->query(
      db::ErpStatement{"test", "", fmt::format("SELECT to_char(CURRENT_DATE - {}, 'YYYY-MM-DD')", days)}, {});
  return rs.rows.at(0).text(0);
}

TEST(OrderListExcel, WorkbookHasTheSheetTitlesAndTypedCells) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto res = export_as("sales", kUserWithMarket, "");
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(res.headers.get("Cache-Control"), "no-store");
  EXPECT_EQ(res.headers.get("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // The digits differ from run to run, so only the shape of the name is matched; regex_match
  // demands that the whole header fits.
  EXPECT_TRUE(std::regex_match(res.headers.get("Content-Disposition"),
                               std::regex(R"(attachment; filename="siparis_listesi_\d{8}_\d{6}\.xlsx")")))
      << res.headers.get("Content-Disposition");
  EXPECT_EQ(res.headers.get("Content-Length"), std::to_string(res.body.size()));

  auto wb = read_workbook(res.body);
  EXPECT_EQ(wb.sheets, std::vector<std::string>{"Orders"});
  ASSERT_FALSE(wb.rows.empty());
  std::vector<std::string> titles;
  for (const auto& c : wb.rows[0].as_array()) titles.emplace_back(c.at("v").as_string());
  EXPECT_EQ(titles, (std::vector<std::string>{"Sipariş No", "Tarih", "Cari Kod", "Cari Adı", "Temsilci", "Piyasa",
                                              "PB", "Tutar", "Tutar (USD)", "Paketlenen Tutar", "Paketlenen (USD)",
                                              "Paketlenme (%)", "USD Kur", "Açıklama"}));
  // One row per order of the caller's market, newest first.
  EXPECT_EQ(numbers(wb), (std::vector<std::string>{"QO-1", "QO-2", "QO-3", "QO-5", "QO-6", "QO-7"}));

  const auto& row = wb.rows[1].as_array();  // QO-1
  for (size_t c = 0; c < 14; ++c) {
    // Zero-based, from "Tutar" (7) to "USD Kur" (12). The date in column 1 is therefore expected
    // as text, not as a spreadsheet date.
    bool numeric = c >= 7 && c <= 12;
    EXPECT_EQ(row[c].at("t"), numeric ? "n" : "s") << "column " << c;
    EXPECT_EQ(row[c].at("f"), "General") << "column " << c;
  }
  EXPECT_EQ(row[1].at("v"), today_minus(2).c_str());
  EXPECT_EQ(row[2].at("v"), "QOL 0001");
  EXPECT_EQ(row[3].at("v"), "KIRMIZI İĞNE TEKSTİL");
  EXPECT_EQ(row[4].at("v"), "AYŞE YILMAZ");
  EXPECT_EQ(row[5].at("v"), "TEST PİYASA");
  EXPECT_EQ(row[6].at("v"), "TRY");
  // to_number accepts both forms a number can take in the JSON: a whole amount arrives as the
  // integer 150, on which as_double would throw.
  EXPECT_EQ(row[7].at("v").to_number<double>(), 150);
  EXPECT_EQ(row[11].at("v").to_number<double>(), 100);  // every line packed
  // The rate is taken from the sheet itself, so the check holds whatever rate is loaded. At a rate
  // of 36 the cell must hold 4.1666…; a value rounded to 4.17 would miss the 1e-9 tolerance.
  double usd = row[12].at("v").to_number<double>();
  EXPECT_NEAR(row[8].at("v").to_number<double>(), 150 / usd, 1e-9);  // full precision
  EXPECT_EQ(row[13].at("v"), "Sezon");
  EXPECT_EQ(cell(wb, "QO-3", 11).at("v").to_number<double>(), 0);   // total 0
  EXPECT_EQ(cell(wb, "QO-7", 8).at("v").to_number<double>(), 90);   // already in dollars
}

TEST(OrderListExcel, KeepsToTheCallersMarketsAndFilters) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  std::string day = today_minus(2);
  using List = std::vector<std::string>;
  // Queries are already percent-encoded: %20 is a blank, %C4%9F is ğ. The search matches part of a
  // value, so "qol 000" finds both accounts, while CurrAccCode must equal the whole code and "QOL"
  // finds nothing. The found lists are compared in sheet order.
  struct Case {
    const char* what;
    std::string role;
    int64_t id;
    std::string query;
    List found;
  } cases[] = {
      {"administrator, search on the account code", "admin", 1, "?search=qol%20000",
       {"QO-1", "QO-2", "QO-3", "QO-5", "QO-6", "QO-7", "QX-1"}},
      {"administrator, search on the market", "admin", 1, "?search=di%C4%9Fer", {"QX-1"}},
      {"account code, exact", "admin", 1, "?CurrAccCode=QOL%200002", {"QX-1"}},
      {"account code, part only", "admin", 1, "?CurrAccCode=QOL", {}},
      {"all three", "admin", 1, "?search=QO-&CurrAccCode=QOL%200001&OrderDate=" + day,
       {"QO-1", "QO-2", "QO-3", "QO-5", "QO-6", "QO-7"}},
      {"another day", "admin", 1, "?CurrAccCode=QOL%200001&OrderDate=" + today_minus(3), {}},
      {"market QOL sees none of QOX", "sales", kUserWithMarket, "?search=q",
       {"QO-1", "QO-2", "QO-3", "QO-5", "QO-6", "QO-7"}},
      {"no markets: the title row only", "sales", kUserWithoutMarkets, "", {}},
  };
  for (const auto& c : cases) {
    auto res = export_as(c.role, c.id, c.query);
    ASSERT_EQ(res.effective_status(), 200) << c.what << res.body;
    auto wb = read_workbook(res.body);
    List found;
    // An administrator's export can also contain orders from outside the fixture, so only QO- and
    // QX- numbers are kept. For other roles each row counts, and an order of a foreign market
    // would fail the comparison.
    for (auto& n : numbers(wb))
      if (n.starts_with("QO-") || n.starts_with("QX-") || c.role != "admin") found.push_back(n);
    EXPECT_EQ(found, c.found) << c.what;
  }
}

TEST(OrderListExcel, WithoutDollarRateTheDollarCellsStayEmpty) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto erp = std::make_shared<testing::RolledBackErp>();
  erp->exec("DELETE FROM trExchangeRate WHERE CurrencyCode = 'USD'");
  testing::CaptureLog log;
  // The export gets the very object the rate was deleted through. The third dependency is null, so
  // the route has to answer without it.
  auto res = export_as("sales", kUserWithMarket, "", AppDeps{testing::app_db(), erp, nullptr});
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  auto wb = read_workbook(res.body);
  // The title row and the six orders of the caller's market: a missing rate drops no row.
  ASSERT_EQ(wb.rows.size(), 7u);
  for (const char* n : {"QO-1", "QO-5"}) {
    // Empty, not 0: a zero would read as a real dollar amount or rate. The amount in the order's
    // own currency, column 7, needs no rate and stays a number.
    for (size_t col : {8, 10, 12}) EXPECT_TRUE(cell(wb, n, col).at("v").is_null()) << n << " column " << col;
    EXPECT_EQ(cell(wb, n, 7).at("t"), "n") << n;
  }
  EXPECT_EQ(cell(wb, "QO-7", 8).at("v").to_number<double>(), 90);
  // Several rows need the rate, yet the warning must appear once for the whole export, not once
  // per row.
  int warnings = 0;
  for (const auto& line : log.err()) warnings += line.starts_with("⚠️ USD kuru bulunamadı");
  EXPECT_EQ(warnings, 1);
}

// A NULL in the ERP is read as the nullable rules read it (empty text, 0):
// one incomplete order no longer fails the export for everyone who sees it.
TEST(OrderListExcel, IncompleteRowIsExportedWithEmptyCells) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  auto erp = std::make_shared<testing::RolledBackErp>();
  // The date and the description are cleared together, so one export covers both NULLs.
  erp->exec("UPDATE trOrderHeader SET OrderDate = NULL, Description = NULL WHERE OrderNumber = 'QO-2'");
  auto res = export_as("sales", kUserWithMarket, "", AppDeps{testing::app_db(), erp, nullptr});
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(res.headers.get("Cache-Control"), "no-store");
  auto wb = read_workbook(res.body);
  // The order without a date must still be there, and still in second place.
  EXPECT_EQ(numbers(wb), (std::vector<std::string>{"QO-1", "QO-2", "QO-3", "QO-5", "QO-6", "QO-7"}));
  // A reader may report a cell without text as null or as an empty string, so either is accepted.
  const auto& date = cell(wb, "QO-2", 1).at("v");
  EXPECT_TRUE(date.is_null() || date == "") << bj::serialize(date);
}

// A value that is there but is no number is still a read error of the row:
// the export answers "Scan error: ..." then.
TEST(OrderListExcel, ValueThatIsNoNumberIsAReadError) {
  db::ResultSet rs;
  for (const auto& c : kOrderListExcelColumns) rs.columns.emplace_back(c.name);
  // Each cell holds "0", which reads as a number, so that TotalAmount is the one value that can
  // fail. Its position is looked up by name, but the index in the expected message is fixed and
  // has to follow if the columns are reordered.
  std::vector<db::Cell> cells(rs.columns.size(), db::Cell{"0"});
  cells[db::column_at(kOrderListExcelColumns, "TotalAmount")] = "abc";
  rs.rows.emplace_back(cells);
  try {
    ReadOrderListExcelRows(rs);
    FAIL() << "read";
  } catch (const db::DbError& e) {
    EXPECT_TRUE(std::string_view(e.what()).starts_with("sql: Scan error on column index 8")) << e.what();
  }
}

// The export searches as the order list does: the same trimming and the
// same folding of case, accents and the Turkish i, so that every search
// here finds the same orders in both (demo data and fixture alike).
TEST(OrderListExcel, SearchFindsWhatTheOrderListFinds) {
  KORVEL_REQUIRE_ERP_DB();
  KORVEL_REQUIRE_APP_DB();
  testing::load_order_list_fixture();
  // Encodes each byte, plain letters included, so blanks, tabs and Turkish letters reach the
  // server unchanged: " ö" becomes "%20%C3%B6". The loop variable is unsigned because a signed
  // char would format bytes above 7F as negative numbers.
  auto encoded = [](const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += fmt::format("%{:02X}", c);
    return out;
  };
  // Returns a set because only membership is compared with the export, not order. The status is
  // checked with EXPECT because ASSERT returns without a value, which a lambda with a result does
  // not allow.
  auto list_numbers = [](const std::string& role, int64_t id, const std::string& query) {
    auto req = request_as(role, id, "GET", "/api/orders/list" + query);
    http::Response res;
    testing::handle(OrderListRoute, testing::deps(), req, res);
    EXPECT_EQ(res.effective_status(), 200) << res.body;
    std::set<std::string> out;
    auto list = json::parse(res.body);
    for (const auto& o : list.as_array()) out.emplace(o.at("OrderNumber").as_string());
    return out;
  };
  struct Case {
    std::string search;
    bool finds;  // finds at least one order, so that "both empty" cannot pass a broken search
  } cases[] = {
      {"gomlek", true},       // GÖMLEK in the demo descriptions, written without the accent
      {"GÖMLEK", true},
      {"Gömlek", true},
      {" karaca ", true},     // blanks around it are dropped
      {"\tkaraca\t", true},
      {"KARACA", true},
      {"iğne", true},         // İĞNE in an account name, with a plain i
      {"IGNE", true},
      {"kislik", true},       // kışlık: dotless ı and ş
      {"KIŞLIK", true},
      {"  QO-1 ", true},
      {"qo_1", true},         // "_" stands for any one character, in both
      {"no such order", false},
  };
  for (const auto& c : cases) {
    const std::string& search = c.search;
    std::string query = "?search=" + encoded(search);
    for (auto [role, id] : {std::pair<std::string, int64_t>{"admin", 1}, {"sales", kUserWithMarket}}) {
      auto listed = list_numbers(role, id, query);
      auto res = export_as(role, id, query);
      ASSERT_EQ(res.effective_status(), 200) << search << res.body;
      auto exported = numbers(read_workbook(res.body));
      EXPECT_EQ(std::set<std::string>(exported.begin(), exported.end()), listed) << role << " search: " << search;
      EXPECT_EQ(exported.size(), listed.size()) << role << " search: " << search;  // none twice
      // Asked for the administrator only: a salesperson may rightly find nothing when the matching
      // orders belong to other markets.
      if (role == "admin") EXPECT_EQ(!listed.empty(), c.finds) << "search: " << search;
    }
  }
}

}  // namespace
}  // namespace korvel::orders
