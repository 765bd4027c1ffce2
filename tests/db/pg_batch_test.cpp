// Several statements in one round trip (libpq's pipeline mode): results in
// order, a failure that leaves the session usable, and the ERP batch of the
// order read giving what the statements give one by one.
#include "db/erp.h"
#include "db/pg.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::db {
namespace {

TEST(PgBatch, ReturnsOneResultPerStatementInOrder) {
  KORVEL_REQUIRE_APP_DB();
  auto lease = testing::app_db()->acquire();
  auto results = lease->exec_batch({"SELECT $1::int + 1 AS n", "SELECT $1::int * 10 AS n, 'x' AS t"},
                                   {Param::i64(4)});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].rows.at(0).int64(0), 5);
  EXPECT_EQ(results[1].rows.at(0).int64(0), 40);
  EXPECT_EQ(results[1].columns.at(1), "t");
}

TEST(PgBatch, AFailureIsThrownAndTheSessionStaysUsable) {
  KORVEL_REQUIRE_APP_DB();
  struct Case {
    const char* name;
    std::vector<std::string_view> sqls;
  } cases[] = {
      {"first fails", {"SELECT 1 / ($1::int - 1)", "SELECT $1::int"}},
      {"last fails", {"SELECT $1::int", "SELECT 1 / ($1::int - 1)"}},
      {"unknown column", {"SELECT no_such_column + $1::int", "SELECT $1::int"}},
  };
  auto pool = testing::app_db();
  for (const auto& c : cases) {
    auto lease = pool->acquire();
    EXPECT_THROW(lease->exec_batch(c.sqls, {Param::i64(1)}), DbError) << c.name;
    // Out of pipeline mode and with nothing left unread.
    EXPECT_EQ(lease->exec("SELECT 7").rows.at(0).int64(0), 7) << c.name;
    EXPECT_TRUE(lease->healthy()) << c.name;
  }
}

TEST(PgBatch, TheOrderReadsGiveWhatTheyGiveOneByOne) {
  KORVEL_REQUIRE_ERP_DB();
  auto erp = testing::erp_db();
  const auto& header = erp_statement("order_header");
  const auto& lines = erp_statement("order_lines");
  for (const char* id : {"3f6c2a10-5b7e-4c1d-9a2e-000000000003", "3f6c2a10-5b7e-4c1d-9a2e-000000000020",
                         "0d0d0d0d-0000-4000-8000-00000000f0f0"}) {
    Params params{Param::str(id)};
    auto both = erp->query_batch({&header, &lines}, params);
    ASSERT_EQ(both.size(), 2u) << id;
    auto one = erp->query(header, params);
    auto two = erp->query(lines, params);
    EXPECT_EQ(both[0].columns, one.columns) << id;
    EXPECT_EQ(both[0].rows.size(), one.rows.size()) << id;
    EXPECT_EQ(both[1].rows.size(), two.rows.size()) << id;
    for (size_t r = 0; r < std::min(both[1].rows.size(), two.rows.size()); ++r)
      for (size_t c = 0; c < two.columns.size(); ++c)
        EXPECT_EQ(both[1].rows[r].cell(c), two.rows[r].cell(c)) << id << " line " << r << " column " << c;
  }
}

}  // namespace
}  // namespace korvel::db
