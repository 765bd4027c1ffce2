// The go-live check of the ERP statements: passes on the stand-in for every
// statement pair, fails with the right statement names on a stand-in with a
// renamed column and a dropped view, and sends SQL Server exactly the
// describing requests it should.
#include "app/erp_check_command.h"
#include "db/erp_catalogue.h"
#include "db/erp_check.h"

#include "db/erp_sql_files.h"
#include "sql/statements.h"
#include "support/test_env.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace korvel::app {
namespace {

using db::ErpCheckResult;

// Reduces the results to the names of the failing statements. A set makes comparisons independent
// of result order, so one equality check catches both a missing failure and an unexpected one.
std::set<std::string> failed(const std::vector<ErpCheckResult>& results) {
  std::set<std::string> out;
  for (const auto& r : results)
    if (!r.ok) out.insert(r.statement);
  return out;
}

// Compares three sources that must agree: the embedded SQL files, the declared readers and the
// check's results. A statement added to only some of them makes this test fail.
TEST(ErpCheck, EveryStatementPassesOnTheStandIn) {
  KORVEL_REQUIRE_ERP_DB();
  db::PgErpDescriber erp(testing::env_or_empty("TEST_ERP_CONN"));
  auto start = std::chrono::steady_clock::now();
  auto results = db::check_erp_statements(erp, ErpReaders(), ErpBoundParams());
  // Bounds the whole run, not each statement, so a check that becomes slow shows up here even when
  // its results are right.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  std::set<std::string> pairs;
  // The suffix ".mssql.sql" is 10 characters long, so "order_header.mssql.sql" yields
  // "order_header". Files with other endings are skipped, which counts each pair once.
  for (const auto& f : db::embedded_erp_sql_files())
    if (f.name.ends_with(".mssql.sql")) pairs.insert(std::string(f.name.substr(0, f.name.size() - 10)));
  // One result is expected per pair, even for statements that are checked in more than one
  // filled-in form.
  EXPECT_EQ(results.size(), pairs.size());
  for (const auto& r : results) EXPECT_TRUE(r.ok) << r.statement << ": " << r.reason;
  // Every reader names a statement that exists.
  for (const auto& reader : ErpReaders()) EXPECT_TRUE(pairs.count(std::string(reader.statement))) << reader.statement;

  auto text = db::erp_check_text(results);
  // The newline directly after the name matters: it shows that order_header carries no remark,
  // unlike the next statement, whose columns have no reader to be compared with.
  EXPECT_NE(text.find("✔ order_header\n"), std::string::npos) << text;
  EXPECT_NE(text.find("✔ statement_scope_accounts (compiled only: no declared reader)\n"), std::string::npos) << text;
  EXPECT_NE(text.find(fmt::format("\n{} passed, 0 failed\n", pairs.size())), std::string::npos) << text;
}

// Breaks three things in different ways (a type, a column name, a whole view) and expects exactly
// the dependent statements to fail, each with a reason that points at the cause.
TEST(ErpCheck, BrokenStandInFailsTheStatementsThatNameWhatBroke) {
  KORVEL_REQUIRE_ERP_DB();
  db::PgErpDescriber erp(testing::env_or_empty("TEST_ERP_CONN"));
  // The stand-in changed inside a transaction that is rolled back: a colour
  // description column renamed, the exchange-rate view dropped, the order
  // lines' sort order retyped to text.
  erp.connection().exec("BEGIN");
  // PostgreSQL can roll back schema changes, and until then they are visible only on this
  // connection. The check therefore has to run through the same describer; a second connection
  // would not see them and would wait on the locks.
  erp.connection().exec("ALTER TABLE dbo.trOrderLine ALTER COLUMN SortOrder TYPE varchar(5)");
  erp.connection().exec("ALTER TABLE dbo.cdColorDesc RENAME COLUMN ColorDescription TO ColorText");
  erp.connection().exec("DROP VIEW dbo.AllExchangeRates");
  auto results = db::check_erp_statements(erp, ErpReaders(), {});
  erp.connection().exec("ROLLBACK");

  // The exact set also shows that one failure does not spill over to later statements, which
  // matters because PostgreSQL refuses further commands in a transaction after an error until it
  // is rolled back.
  EXPECT_EQ(failed(results), (std::set<std::string>{"order_inventory", "order_lines", "order_list", "order_list_excel",
                                                    "product_colors", "today_currency"}));
  // The reasons are tested only for results that are present; the set comparison above is what
  // guarantees that these three statements are among them.
  for (const auto& r : results) {
    if (r.statement == "order_lines")
      EXPECT_NE(r.reason.find("column 2 SortOrder is text (oid 1043), expected integer"), std::string::npos) << r.reason;
    // PostgreSQL folds unquoted identifiers to lower case, so its messages say allexchangerates
    // although the view was dropped as AllExchangeRates. The same holds for the colour column
    // below.
    if (r.statement == "today_currency") EXPECT_NE(r.reason.find("allexchangerates"), std::string::npos) << r.reason;
    if (r.statement == "product_colors") EXPECT_NE(r.reason.find("colordescription"), std::string::npos) << r.reason;
  }
  auto json = db::erp_check_json(results);
  // The match stops at the opening quote of the reason, leaving the wording after it free.
  EXPECT_NE(json.find("{\"name\":\"today_currency\",\"ok\":false,\"columns_compared\":true,\"reason\":\""),
            std::string::npos)
      << json;
  // The 6 is the size of the expected failure set above; both places change together when another
  // statement starts to use one of the broken objects.
  EXPECT_NE(json.find(",\"passed\":" + std::to_string(results.size() - 6) + ",\"failed\":6}"), std::string::npos) << json;
}

// Exercises the column comparison without a database. Position, name and class count; letter case
// and the exact server type do not, so a float satisfies a Decimal column.
TEST(ErpCheck, ColumnsThatDoNotFitTheReader) {
  using db::ColumnClass;
  // The third column has an empty name, as a computed column without an alias has. That is why the
  // message for its absence below contains two spaces: "column 3  is missing".
  std::vector<db::ErpColumn> reader{{"Code", ColumnClass::Text}, {"Rate", ColumnClass::Decimal}, {"", ColumnClass::Integer}};
  struct Case {
    const char* what;
    std::vector<db::DescribedColumn> described;
    const char* reason;  // nullptr: fits
  } cases[] = {
      {"same, other case", {{"code", "varchar", ColumnClass::Text}, {"RATE", "float", ColumnClass::Decimal}, {"", "int", ColumnClass::Integer}}, nullptr},
      {"renamed", {{"Kod", "varchar", ColumnClass::Text}, {"Rate", "float", ColumnClass::Decimal}, {"x", "int", ColumnClass::Integer}},
       "column 1 Code is named Kod"},
      {"retyped", {{"Code", "varchar", ColumnClass::Text}, {"Rate", "nvarchar(10)", ColumnClass::Text}, {"", "int", ColumnClass::Integer}},
       "column 2 Rate is text (nvarchar(10)), expected decimal"},
      {"one missing", {{"Code", "varchar", ColumnClass::Text}, {"Rate", "float", ColumnClass::Decimal}},
       "column 3  is missing"},
      {"one more", {{"Code", "varchar", ColumnClass::Text}, {"Rate", "float", ColumnClass::Decimal}, {"", "int", ColumnClass::Integer},
                    {"Extra", "xml", std::nullopt}},
       "column 4 Extra is not read"},
  };
  // Only the first mismatch is reported: the "renamed" case also differs in column 3, yet its
  // reason speaks of column 1 alone. "(fits)" stands in for an absent mismatch so that a failure
  // prints readably.
  for (const auto& c : cases) {
    auto got = db::column_mismatch(reader, c.described);
    if (!c.reason) EXPECT_FALSE(got) << c.what << ": " << got.value_or("");
    else EXPECT_EQ(got.value_or("(fits)"), c.reason) << c.what;
  }
  // Length and precision in brackets do not affect the class. A type outside the known classes
  // gives nullopt rather than a guess.
  EXPECT_EQ(db::mssql_column_class("nvarchar(30)"), ColumnClass::Text);
  EXPECT_EQ(db::mssql_column_class("decimal(18,2)"), ColumnClass::Decimal);
  EXPECT_EQ(db::mssql_column_class("uniqueidentifier"), ColumnClass::Identifier);
  EXPECT_EQ(db::mssql_column_class("datetime2(7)"), ColumnClass::DateTime);
  EXPECT_EQ(db::mssql_column_class("geography"), std::nullopt);
}

// The requests the check sends SQL Server, exactly.
TEST(ErpCheck, SqlServerRequests) {
  EXPECT_EQ(db::describe_first_result_set_call("SELECT COUNT(*) FROM trOrderHeader WHERE OrderHeaderID = @p1",
                                               {db::Param::str("")}),
            "EXEC sp_describe_first_result_set @tsql = N'SELECT COUNT(*) FROM trOrderHeader WHERE OrderHeaderID = @p1',"
            " @params = N'@p1 nvarchar(max)'");
  // Each quote is doubled once more because the statement becomes a string literal itself: 'it''s'
  // turns into ''it''''s''. Without parameters the @params argument is left out altogether.
  EXPECT_EQ(db::describe_first_result_set_call("SELECT 'it''s' AS x WHERE y = 'TRY'", {}),
            "EXEC sp_describe_first_result_set @tsql = N'SELECT ''it''''s'' AS x WHERE y = ''TRY'''");

  // A real statement with named parameters, spliced as the service splices it.
  const auto& colours = db::erp_statement(sql::erp::product_second_colors);
  auto cases = db::erp_check_cases(colours, db::listed_params(colours));
  ASSERT_EQ(cases.size(), 2u);
  auto call = db::describe_first_result_set_call(cases[0].stmt.mssql, cases[0].params);
  // A search limited to position 0 means "starts with": the statement's leading comment line is
  // sent along, inside the literal.
  EXPECT_EQ(call.rfind("EXEC sp_describe_first_result_set @tsql = N'-- ", 0), 0u) << call;
  EXPECT_NE(call.find("''TR''"), std::string::npos) << call;
  EXPECT_TRUE(call.ends_with("', @params = N'@ProductCode nvarchar(max), @ColorCode nvarchar(max)'")) << call;

  // A write is compiled, never run; its parameters declared with their kinds.
  EXPECT_EQ(db::noexec_compile_batch("DELETE FROM t WHERE id = @p1", {db::Param::str("x"), db::Param::i64(1)}),
            "SET NOEXEC ON;\nDECLARE @p1 nvarchar(max), @p2 bigint;\nDELETE FROM t WHERE id = @p1\n;\nSET NOEXEC OFF;");
  EXPECT_EQ(db::noexec_compile_batch("SELECT 1", {}), "SET NOEXEC ON;\nSELECT 1\n;\nSET NOEXEC OFF;");
}

// The server's catalogue views as a SQL Server with every catalogue object.
std::vector<db::ServerColumn> full_server(const std::vector<db::ErpObject>& catalogue) {
  // Picks one representative SQL Server type for each class. A column without a class becomes xml,
  // a type that has no class either.
  auto type_of = [](const std::optional<db::ColumnClass>& c) -> std::string {
    if (!c) return "xml";
    switch (*c) {
      case db::ColumnClass::Text: return "nvarchar";
      case db::ColumnClass::Integer: return "int";
      case db::ColumnClass::Decimal: return "money";
      case db::ColumnClass::DateTime: return "datetime";
      case db::ColumnClass::Bit: return "bit";
      case db::ColumnClass::Identifier: return "uniqueidentifier";
    }
    return "";
  };
  std::vector<db::ServerColumn> out;
  for (const auto& o : catalogue) {
    // These are the type codes of sys.objects: U for a table, V for a view, SO for a sequence;
    // every other kind is entered as IF, an inline table-valued function.
    std::string type = o.kind == "table" ? "U" : o.kind == "view" ? "V" : o.kind == "sequence" ? "SO" : "IF";
    // An object without columns still needs one row, as the LEFT JOIN of the real query gives it.
    // Otherwise a sequence would look absent from the server.
    if (o.columns.empty()) out.push_back({o.name, type, "", ""});
    for (const auto& [name, cls] : o.columns) out.push_back({o.name, type, name, type_of(cls)});
  }
  return out;
}

TEST(ErpCheck, SqlServerCatalogueConfirmsWhatEachStatementNames) {
  auto catalogue = db::ParseErpCatalogue(db::ErpCatalogueJson());
  auto server = full_server(catalogue);
  for (const auto& f : db::embedded_erp_sql_files())
    if (f.name.ends_with(".mssql.sql")) EXPECT_TRUE(db::missing_on_server(f.text, catalogue, server).empty()) << f.name;

  // An empty column name removes the object entirely; otherwise just that column's row goes and
  // the object stays known, which separates "no table" from "no column" in the cases below.
  auto without = [&](std::string_view object, std::string_view column) {
    std::vector<db::ServerColumn> out;
    for (const auto& row : server)
      if (!(row.object == object && (column.empty() || row.column == column))) out.push_back(row);
    return out;
  };
  auto retyped = server;
  for (auto& row : retyped)
    if (row.object == "trOrderHeader" && row.column == "OrderNumber") row.column_type = "int";
  struct Case {
    std::string_view statement;
    std::vector<db::ServerColumn> server;
    std::vector<std::string> expected;
  } cases[] = {
      {sql::erp::order_line_invoiced, without("trInvoiceLine", ""), {"the ERP has no table trInvoiceLine"}},
      {sql::erp::order_line_delete, without("trOrderLine", "IsClosed"), {"the ERP has no column trOrderLine.IsClosed"}},
      {sql::erp::order_number_next, without("Seq_OrderNumber_WS", ""), {"the ERP has no sequence Seq_OrderNumber_WS"}},
      {sql::erp::order_bulk_close, retyped, {"trOrderHeader.OrderNumber is integer (int) in the ERP, expected text"}},
      {sql::erp::order_exists, without("trInvoiceLine", ""), {}},
  };
  // The last case drops trInvoiceLine but expects nothing for order_exists: only objects a
  // statement names are reported.
  for (const auto& c : cases)
    EXPECT_EQ(db::missing_on_server(db::erp_statement(c.statement).mssql, catalogue, c.server), c.expected) << c.statement;

  std::vector<db::ErpObject> quoted{{"trOrderHeader", "table", {}}, {"O'Brien", "view", {}}};
  // The apostrophe in the second name must arrive doubled. RTRIM is needed because sys.objects
  // pads its two-character type codes, so a table would otherwise read "U ".
  EXPECT_EQ(db::server_catalogue_query(quoted),
            "SELECT o.name, RTRIM(o.type), ISNULL(c.name, ''), ISNULL(t.name, '')\n"
            "FROM sys.objects o\n"
            "JOIN sys.schemas s ON s.schema_id = o.schema_id AND s.name = N'dbo'\n"
            "LEFT JOIN sys.columns c ON c.object_id = o.object_id\n"
            "LEFT JOIN sys.types t ON t.user_type_id = c.user_type_id\n"
            "WHERE o.name IN (N'trOrderHeader', N'O''Brien')");
}

TEST(ErpCheck, CasesFillEveryPlaceholderAsTheServiceDoes) {
  EXPECT_TRUE(db::is_erp_write(db::erp_statement(sql::erp::order_bulk_close).mssql));
  EXPECT_TRUE(db::is_erp_write(db::erp_statement(sql::erp::line_currency_doc).mssql));
  // The opening word does not decide: this one begins with ;WITH and the next with DECLARE, yet
  // both only read.
  EXPECT_FALSE(db::is_erp_write(db::erp_statement(sql::erp::statements).mssql));  // ;WITH ... SELECT
  EXPECT_FALSE(db::is_erp_write(db::erp_statement(sql::erp::order_inventory).mssql));  // DECLARE batch

  const auto& close = db::erp_statement(sql::erp::order_bulk_close);
  auto cases = db::erp_check_cases(close, db::listed_params(close));
  ASSERT_EQ(cases.size(), 2u);
  // The list follows one fixed parameter, so it starts at @p2: one value makes 2 parameters in the
  // first case, two values make 3 in the second.
  EXPECT_NE(cases[0].stmt.mssql.find("IN (@p2)"), std::string::npos);
  EXPECT_NE(cases[0].stmt.mssql.find("1=0"), std::string::npos);
  EXPECT_EQ(cases[0].params.size(), 2u);
  EXPECT_NE(cases[1].stmt.mssql.find("IN (@p2,@p3)"), std::string::npos);
  EXPECT_NE(cases[1].stmt.pg.find("IN (upper($2),upper($3))"), std::string::npos);
  EXPECT_NE(cases[1].stmt.mssql.find("UPPER(f2.CustomerAtt01) IN ('IST','ANK')"), std::string::npos) << cases[1].stmt.mssql;
  EXPECT_EQ(cases[1].params.size(), 3u);

  const auto& statement = db::erp_statement(sql::erp::statements);
  cases = db::erp_check_cases(statement, db::listed_params(statement));
  EXPECT_NE(cases[0].stmt.mssql.find("IN ('')"), std::string::npos);
  EXPECT_NE(cases[1].stmt.mssql.find("IN (@p4,@p5)"), std::string::npos);
  EXPECT_NE(cases[1].stmt.mssql.find("b.CurrAccCode IN (\n"), std::string::npos);
  // Three named parameters precede the two list values, hence @p4 and @p5 above and 5 in total.
  ASSERT_EQ(cases[1].params.size(), 5u);
  EXPECT_EQ(cases[1].params[0].name, "startdate");

  const auto& list = db::erp_statement(sql::erp::order_list);
  cases = db::erp_check_cases(list, db::listed_params(list));
  // The page size comes first (@p1), then the search (@p2).
  EXPECT_NE(cases[0].stmt.mssql.find("TOP (@p1)"), std::string::npos);        // the page clause kept
  EXPECT_NE(cases[0].stmt.mssql.find("LIKE LOWER(@p2)"), std::string::npos);  // the search clause kept
  EXPECT_EQ(cases[1].stmt.mssql.find("TOP ("), std::string::npos);            // and left out
  EXPECT_EQ(cases[1].stmt.mssql.find("LIKE LOWER(@p"), std::string::npos);

  // As the service binds them: SQL Server is told the page size is a number.
  auto bound = ErpBoundParams();
  // Stops the test here if the entry is missing, since the at() below would throw.
  ASSERT_TRUE(bound.count(std::string(sql::erp::order_list)));
  cases = db::erp_check_cases(list, bound.at(std::string(sql::erp::order_list)));
  auto call = db::describe_first_result_set_call(cases[0].stmt.mssql, cases[0].params);
  EXPECT_NE(call.find("@p1 bigint"), std::string::npos) << call.substr(call.size() - 200);
  EXPECT_TRUE(cases[1].params.empty());  // every clause left out: no parameter remains

  // A placeholder the check cannot fill must throw, so a new one cannot slip through unfilled.
  db::ErpStatement unknown{"x", "SELECT 1 WHERE {{NEW_THING}}", "SELECT 1 WHERE {{NEW_THING}}"};
  EXPECT_THROW(db::erp_check_cases(unknown, {}), db::DbError);
}

}  // namespace
}  // namespace korvel::app
