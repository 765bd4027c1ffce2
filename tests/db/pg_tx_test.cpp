#include "db/pg.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::db {
namespace {

// A statement that fails inside a transaction without the caller noticing
// (a caught error) must make the commit fail, not report success.
TEST(PgTx, CommitAfterAFailedStatementIsAFailure) {
  KORVEL_REQUIRE_APP_DB();
  auto& pool = *testing::app_db();
  auto tx = pool.begin();
  EXPECT_THROW(tx.exec("SELECT 1/0", {}), DbError);
  EXPECT_THROW(tx.commit(), DbError);

  auto ok = pool.begin();
  EXPECT_EQ(ok.exec("SELECT 1", {}).rows.size(), 1u);
  EXPECT_NO_THROW(ok.commit());
}

}  // namespace
}  // namespace korvel::db
