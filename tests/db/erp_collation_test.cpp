// The ERP compares codes under a case-insensitive collation that also ignores
// trailing blanks; the stand-in's statements give the same answers for codes
// that differ from the stored ones only in case or trailing blanks.
#include "db/erp.h"

#include "sql/statements.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::db {
namespace {

void exec(const std::string& sql) { testing::erp_db()->query(ErpStatement{"test", "", sql}, {}); }

struct Case {
  const char* what;
  std::string_view statement;
  Params params;
  const char* expected;  // the first column of the first row
};

TEST(ErpCollation, CodesMatchIgnoringCaseAndTrailingBlanks) {
  KORVEL_REQUIRE_ERP_DB();
  // A variant and a customer as the ERP may hold them: lower case, with
  // trailing blanks.
  exec("DELETE FROM prItemVariant WHERE upper(ItemCode) LIKE 'QSC-%'");
  exec("INSERT INTO prItemVariant (ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code)"
       " VALUES (1, 'qsc-kod  ', 'gri ', 'm', NULL)");
  exec("DELETE FROM prCurrAccAttribute WHERE CurrAccCode = 'qsc 1234  '");
  exec("INSERT INTO prCurrAccAttribute (CurrAccTypeCode, CurrAccCode, AttributeTypeCode, AttributeCode)"
       " VALUES (3, 'qsc 1234  ', 1, 'IST')");

  const Case cases[] = {
      {"variant, stored lower case with blanks", sql::erp::variant_exists,
       {Param::str("QSC-KOD"), Param::str("GRI"), Param::str("M"), Param::str("")}, "1"},
      {"variant, asked with trailing blanks", sql::erp::variant_exists,
       {Param::str("QSC-KOD "), Param::str("GRI  "), Param::str("M "), Param::str(" ")}, "1"},
      {"variant of another size", sql::erp::variant_exists,
       {Param::str("QSC-KOD"), Param::str("GRI"), Param::str("L"), Param::str("")}, "0"},
      {"customer's market, stored lower case", sql::erp::customer_in_scope, {Param::str("QSC 1234")}, "1"},
      {"customer's market, asked in lower case with a blank", sql::erp::customer_in_scope,
       {Param::str("qsc 1234 ")}, "1"},
      {"customer's market, another code", sql::erp::customer_in_scope, {Param::str("QSC 12345")}, "0"},
      {"product detail, lower case", sql::erp::product_detail, {Param::str("vr25y-gml-001 ")}, "VR25Y-GML-001"},
      {"rate, lower case with a blank", sql::erp::today_currency, {Param::str("usd ")}, "USD"},
  };
  for (const auto& c : cases) {
    auto stmt = erp_statement(c.statement).splice("PIYASA_FILTER", "1=1");
    auto rs = testing::erp_db()->query(stmt, c.params);
    ASSERT_FALSE(rs.empty()) << c.what;
    EXPECT_EQ(rs.rows.front().text(0), c.expected) << c.what;
  }
  exec("DELETE FROM prItemVariant WHERE upper(ItemCode) LIKE 'QSC-%'");
  exec("DELETE FROM prCurrAccAttribute WHERE CurrAccCode = 'qsc 1234  '");
}

}  // namespace
}  // namespace korvel::db
