// What can be checked of the SQL Server adapter without a SQL Server: the
// connection string it builds and the sp_executesql call it sends.
#include "db/erp.h"
#include "db/erp_odbc.h"

#include <gtest/gtest.h>

namespace korvel::db {
namespace {

TEST(OdbcConnectionString, TranslatesTheUrl) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"sqlserver://sa:secret@erp.local:1433?databaseName=VARNE_V3",
       "Driver={FreeTDS};Server={erp.local};Port=1433;Database={VARNE_V3};UID={sa};PWD={secret};"
       "TDS_Version=7.4;ClientCharset=UTF-8;"},
      {"sqlserver://app:p%40ss%3Bw%7Drd@10.0.0.5?database=X&encrypt=disable",
       "Driver={FreeTDS};Server={10.0.0.5};Port=1433;Database={X};UID={app};PWD={p@ss;w}}rd};"
       "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=off;"},
      {"sqlserver://u:p@host/SQLEXPRESS?databaseName=VARNE_V3&encrypt=true",
       "Driver={FreeTDS};Server={host};Instance={SQLEXPRESS};Database={VARNE_V3};UID={u};PWD={p};"
       "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=require;"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbc_connection_string(c.url, "FreeTDS"), c.expected) << c.url;
}

TEST(OdbcConnectionString, RefusesMalformedUrls) {
  for (const char* url : {"postgresql://x", "sqlserver://u:p@:1433", "sqlserver://u:p@host:abc", "sqlserver://u:%zz@h"})
    EXPECT_THROW(odbc_connection_string(url, "FreeTDS"), DbError) << url;
}

TEST(SpExecuteSql, KeepsStatementTextAndDeclaresParameters) {
  EXPECT_EQ(sp_executesql_call("SELECT 1", {}), "SELECT 1");
  EXPECT_EQ(sp_executesql_call("SELECT * FROM t WHERE a = @p1 AND b = @p2 AND c = 'x'",
                               {Param::str("o'k"), Param::i64(5)}),
            "EXEC sp_executesql N'SELECT * FROM t WHERE a = @p1 AND b = @p2 AND c = ''x''', "
            "N'@p1 nvarchar(max), @p2 bigint', @p1 = ?, @p2 = ?");
  EXPECT_EQ(sp_executesql_call("UPDATE t SET x = @Flag WHERE id = @OrderHeaderID",
                               {Param::boolean(true).named("Flag"), Param::str("A").named("OrderHeaderID"),
                                Param::f64(1.5), Param::time("2024-05-01 10:00:00"), Param::null()}),
            "EXEC sp_executesql N'UPDATE t SET x = @Flag WHERE id = @OrderHeaderID', "
            "N'@Flag bit, @OrderHeaderID nvarchar(max), @p3 float, @p4 datetime2, @p5 nvarchar(max)', "
            "@Flag = ?, @OrderHeaderID = ?, @p3 = ?, @p4 = ?, @p5 = ?");
}

TEST(SpExecuteSql, ABatchRepeatsTheParametersForEachStatement) {
  EXPECT_EQ(sp_executesql_batch({"SELECT a FROM h WHERE id = @p1", "SELECT b FROM l WHERE id = @p1"},
                                {Param::str("x")}),
            "EXEC sp_executesql N'SELECT a FROM h WHERE id = @p1', N'@p1 nvarchar(max)', @p1 = ?;\n"
            "EXEC sp_executesql N'SELECT b FROM l WHERE id = @p1', N'@p1 nvarchar(max)', @p1 = ?");
  EXPECT_EQ(sp_executesql_batch({"SELECT 1", "SELECT 2"}, {}), "SELECT 1;\nSELECT 2");
}

TEST(OpenErp, ChoosesTheAdapterByScheme) {
  EXPECT_EQ(open_erp("sqlserver://u:p@127.0.0.1:1?databaseName=X")->dialect(), ErpDialect::SqlServer);
  EXPECT_EQ(open_erp("postgresql://postgres@127.0.0.1:1/varne_v3")->dialect(), ErpDialect::Postgres);
  EXPECT_THROW(open_erp("mysql://x"), DbError);
}

TEST(OpenErp, UnreachableSqlServerFailsWithinTheLoginTimeout) {
  setenv("MSSQL_LOGIN_TIMEOUT_SECONDS", "2", 1);
  auto erp = open_erp("sqlserver://u:p@127.0.0.1:1?databaseName=X", Settings::from_env());
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(erp->ping(), DbError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  unsetenv("MSSQL_LOGIN_TIMEOUT_SECONDS");
}

TEST(ErpStatementSplice, ReplacesEveryPlaceholderInBothTexts) {
  ErpStatement s{"x", "SELECT 1 WHERE {{F}} AND {{F}}", "SELECT 1 WHERE {{F}}"};
  auto out = s.splice("F", "1=1");
  EXPECT_EQ(out.mssql, "SELECT 1 WHERE 1=1 AND 1=1");
  EXPECT_EQ(out.pg, "SELECT 1 WHERE 1=1");
}

}  // namespace
}  // namespace korvel::db
