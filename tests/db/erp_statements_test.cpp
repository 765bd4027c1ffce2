// Every ERP statement exists in both dialects, and the PostgreSQL half is
// valid against the stand-in (prepared, so no parameters are needed).
#include "db/erp.h"
#include "db/erp_sql_files.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace korvel::db {
namespace {

std::set<std::string> statement_names() {
  std::set<std::string> names;
  for (const auto& f : embedded_erp_sql_files()) {
    std::string n(f.name);
    if (n.ends_with(".mssql.sql")) names.insert(n.substr(0, n.size() - 10));
    else if (n.ends_with(".pg.sql")) names.insert(n.substr(0, n.size() - 7));
  }
  return names;
}

TEST(ErpStatements, EveryStatementHasBothHalves) {
  auto names = statement_names();
  EXPECT_FALSE(names.empty());
  for (const auto& n : names) EXPECT_NO_THROW(erp_statement(n)) << n;
  EXPECT_THROW(erp_statement("no_such_statement"), DbError);
}

TEST(ErpStatements, PostgresHalvesPrepareOnTheStandIn) {
  KORVEL_REQUIRE_ERP_DB();
  auto url = testing::env_or_empty("TEST_ERP_CONN");
  PgConnection conn(url);
  for (const auto& n : statement_names()) {
    // The market filter, account scope, kind lists and generated parameter
    // lists are spliced in by the code; any valid condition, the empty list
    // '' or the shortest list of parameters will do here.
    std::string sql = erp_statement(n)
                          .splice("PIYASA_FILTER", "1=1")
                          .splice("ACCOUNT_SCOPE", "1=1")
                          .splice("ALL_KINDS", "1=1")
                          .splice("PARISLEMLER", "''")
                          .splice("ORDER_NUMBERS", "@p2", "upper($2)")
                          .pg;
    std::string name = "check_" + n;
    EXPECT_NO_THROW(conn.exec("PREPARE " + name + " AS " + sql)) << n;
    try {
      conn.exec("DEALLOCATE " + name);
    } catch (const DbError&) {
    }
  }
}

}  // namespace
}  // namespace korvel::db
