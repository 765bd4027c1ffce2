// The T-SQL and PostgreSQL texts of every statement pair read alike: the
// same output columns by name and order (the T-SQL side from its parse
// tree, written by tests/erp/tsql-parse/catalogue.mjs into the file that
// TEST_TSQL_COLUMNS names; the PostgreSQL side from the twin's description),
// and the same number of parameters as the pair's "-- params:" line and its
// spliced lists give, which is what the service binds.
#include "db/erp_check.h"

#include "db/erp_sql_files.h"
#include "support/test_env.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace korvel::db {
namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ErpTwins, SelectTheSameColumnsAndTakeTheSameParameters) {
  KORVEL_REQUIRE_ERP_DB();
  std::string path = testing::env_or_empty("TEST_TSQL_COLUMNS");
  if (path.empty()) GTEST_SKIP() << "TEST_TSQL_COLUMNS not set (scripts/test.sh writes it)";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  auto tsql = boost::json::parse(text.str()).as_object();

  PgErpDescriber erp(testing::env_or_empty("TEST_ERP_CONN"));
  size_t reads = 0;
  for (const auto& f : embedded_erp_sql_files()) {
    if (!f.name.ends_with(".mssql.sql")) continue;
    std::string name(f.name.substr(0, f.name.size() - 10));
    const auto& stmt = erp_statement(name);
    for (const auto& c : erp_check_cases(stmt, listed_params(stmt))) {
      auto described = erp.connection().describe(c.stmt.pg);
      EXPECT_EQ(described.params.size(), c.params.size()) << name << ", " << c.label;
      const auto* columns = tsql.if_contains(name);
      if (!columns || is_erp_write(stmt.mssql)) continue;
      ++reads;
      const auto& names = columns->as_array();
      ASSERT_EQ(described.columns.size(), names.size()) << name << ", " << c.label;
      for (size_t i = 0; i < names.size(); ++i) {
        std::string want(names[i].as_string());
        if (want.empty()) continue;  // an unnamed T-SQL expression
        EXPECT_EQ(lower(described.columns[i].first), lower(want)) << name << " column " << i + 1;
      }
    }
  }
  EXPECT_GT(reads, 20u);
}

}  // namespace
}  // namespace korvel::db
