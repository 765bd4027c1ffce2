#include "db/erp.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::db {
namespace {

// The ERP transaction of the order writes: a statement that failed (even
// when its error was caught) makes the commit fail, and nothing it wrote
// before stays.
TEST(ErpTx, CommitAfterAFailedStatementIsAFailureAndWritesNothing) {
  KORVEL_REQUIRE_ERP_DB();
  auto& erp = *testing::erp_db();
  auto sql = [](const char* text) { return ErpStatement{"test", text, text}; };
  erp.query(sql("CREATE TABLE IF NOT EXISTS erp_tx_test (n int)"), {});
  erp.query(sql("DELETE FROM erp_tx_test"), {});

  auto tx = erp.begin();
  tx->query(sql("INSERT INTO erp_tx_test VALUES (1)"), {});
  EXPECT_THROW(tx->query(sql("SELECT 1/0"), {}), DbError);
  EXPECT_THROW(tx->commit(), DbError);
  EXPECT_EQ(erp.query(sql("SELECT count(*) FROM erp_tx_test"), {}).rows.front().int64(0), 0);

  auto ok = erp.begin();
  ok->query(sql("INSERT INTO erp_tx_test VALUES (2)"), {});
  EXPECT_NO_THROW(ok->commit());
  EXPECT_EQ(erp.query(sql("SELECT count(*) FROM erp_tx_test"), {}).rows.front().int64(0), 1);
  erp.query(sql("DROP TABLE erp_tx_test"), {});
}

}  // namespace
}  // namespace korvel::db
