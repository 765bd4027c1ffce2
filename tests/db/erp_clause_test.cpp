// Optional clauses and per-dialect splices of ERP statements.
#include "db/erp.h"

#include <gtest/gtest.h>

namespace korvel::db {
namespace {

// Each clause has a parameter of its own, and clause a uses its one twice, so renumbering has to
// go by parameter and not by occurrence: without a, @p2 becomes @p1, not @p0.
ErpStatement statement() {
  return ErpStatement{"t",
                      "-- params: $1=@p1 $2=@p2 $3=@p3\n"
                      "SELECT 1 FROM x WHERE {{F}}\n"
                      "--[a\n  AND a LIKE @p1 OR b LIKE @p1\n--]a\n"
                      "--[b\n  AND c = @p2\n--]b\n"
                      "--[c\n  AND d = @p3\n--]c\n",
                      "-- params: $1=@p1 $2=@p2 $3=@p3\n"
                      "SELECT 1 FROM x WHERE {{F}}\n"
                      "--[a\n  AND a LIKE $1 OR b LIKE $1\n--]a\n"
                      "--[b\n  AND c = $2\n--]b\n"
                      "--[c\n  AND d = $3\n--]c\n"};
}

// Clauses are dropped one after another, each from the text the last drop left. For a and then b,
// @p3 of clause c becomes @p2 and then @p1. A name that matches no clause changes nothing.
TEST(ErpClauses, LeftOutClausesRenumberTheRest) {
  struct Case {
    std::vector<std::string> dropped;
    std::string mssql_body, pg_body;  // the statement after its two first lines
  } cases[] = {
      {{}, "--[a\n  AND a LIKE @p1 OR b LIKE @p1\n--]a\n--[b\n  AND c = @p2\n--]b\n--[c\n  AND d = @p3\n--]c\n",
       "--[a\n  AND a LIKE $1 OR b LIKE $1\n--]a\n--[b\n  AND c = $2\n--]b\n--[c\n  AND d = $3\n--]c\n"},
      {{"a", "b"}, "--[c\n  AND d = @p1\n--]c\n", "--[c\n  AND d = $1\n--]c\n"},
      {{"a"}, "--[b\n  AND c = @p1\n--]b\n--[c\n  AND d = @p2\n--]c\n",
       "--[b\n  AND c = $1\n--]b\n--[c\n  AND d = $2\n--]c\n"},
      {{"b"}, "--[a\n  AND a LIKE @p1 OR b LIKE @p1\n--]a\n--[c\n  AND d = @p2\n--]c\n",
       "--[a\n  AND a LIKE $1 OR b LIKE $1\n--]a\n--[c\n  AND d = $2\n--]c\n"},
      {{"a", "b", "c", "nothing"}, "", ""},
  };
  // The params line keeps all three pairs whatever is dropped; only the clauses that remain are
  // renumbered.
  const std::string head_mssql = "-- params: $1=@p1 $2=@p2 $3=@p3\nSELECT 1 FROM x WHERE {{F}}\n";
  const std::string head_pg = head_mssql;
  for (const auto& c : cases) {
    ErpStatement s = statement();
    for (const auto& d : c.dropped) s = s.without_clause(d);
    EXPECT_EQ(s.mssql, head_mssql + c.mssql_body) << ::testing::PrintToString(c.dropped);
    EXPECT_EQ(s.pg, head_pg + c.pg_body) << ::testing::PrintToString(c.dropped);
  }
}

// Each dialect gets its own text, put in as it stands: the parameter numbers in it are not
// changed.
TEST(ErpClauses, SpliceOfEachDialect) {
  ErpStatement s = statement().splice("F", "h.n IN (@p2,@p3)", "upper(h.n) IN (upper($2),upper($3))");
  EXPECT_NE(s.mssql.find("WHERE h.n IN (@p2,@p3)\n"), std::string::npos);
  EXPECT_NE(s.pg.find("WHERE upper(h.n) IN (upper($2),upper($3))\n"), std::string::npos);
  EXPECT_EQ(s.mssql.find("{{F}}"), std::string::npos);
}

// A mark is a line of its own: text that merely mentions it stays.
TEST(ErpClauses, MarksMustStandAlone) {
  // The indented mark is no mark either, so only the last three lines go.
  ErpStatement s{"t", "-- lines between \"--[a\" and \"--]a\"\nSELECT 1\n  --[a\n--[a\nX\n--]a\n", ""};
  EXPECT_EQ(s.without_clause("a").mssql, "-- lines between \"--[a\" and \"--]a\"\nSELECT 1\n  --[a\n");
}

}  // namespace
}  // namespace korvel::db
