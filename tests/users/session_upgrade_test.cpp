// sql/app/upgrade-sessions.sql against a refresh-token table as databases
// made before token families hold it: run twice with psql, as an operator
// would, it adds the family column and its index and keeps every row.
#include "db/pg.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace korvel {
namespace {

// A schema of its own lets the test drop and rebuild mk_refresh_tokens without touching a table of
// that name elsewhere in the database.
constexpr const char* kSchema = "idt_upgrade_sessions";

// psql's exit status and what it printed, the script run within kSchema.
std::pair<int, std::string> run_upgrade() {
  // The search_path passed through PGOPTIONS is what steers unqualified names in the script into
  // kSchema. ON_ERROR_STOP matters for the status: without it psql carries on after a failed
  // statement of a -f script and still exits 0. 2>&1 puts the error text into the output shown on
  // failure.
  std::string command = std::string("PGOPTIONS='-c search_path=") + kSchema + "' psql -X -q -v ON_ERROR_STOP=1 '" +
                        testing::env_or_empty("TEST_POSTGRES_CONN") + "' -f " KORVEL_SOURCE_DIR
                        "/sql/app/upgrade-sessions.sql 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, "could not run psql"};
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  // pclose returns a wait status, not an exit code, so it has to be unpacked; a psql ended by a
  // signal comes back as -1.
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

struct SessionUpgrade : ::testing::Test {
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    drop();
    pool().query(std::string("CREATE SCHEMA ") + kSchema);
    // The table as it stood before families.
    pool().query(std::string("CREATE TABLE ") + kSchema +
                 ".mk_refresh_tokens ("
                 " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, mk_user_id bigint NOT NULL,"
                 " token_hash text NOT NULL, expires_at timestamptz NOT NULL, revoked_at timestamptz,"
                 " created_at timestamptz NOT NULL DEFAULT now(), CONSTRAINT uq_hash UNIQUE (token_hash))");
    pool().query(std::string("INSERT INTO ") + kSchema +
                 ".mk_refresh_tokens (mk_user_id, token_hash, expires_at) VALUES (1000001, 'old', now() + interval '1 day')");
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp ended early, and without a database pool() would
    // dereference null.
    if (testing::app_db()) drop();
  }
  void drop() { pool().query(std::string("DROP SCHEMA IF EXISTS ") + kSchema + " CASCADE"); }
  db::PgPool& pool() { return *testing::app_db(); }
};

TEST_F(SessionUpgrade, AddsTheFamilyOnceAndKeepsTheTokens) {
  // The second run meets the column and index made by the first, so status 0 twice shows that the
  // script can be repeated.
  for (int run = 1; run <= 2; ++run) {
    auto [status, out] = run_upgrade();
    ASSERT_EQ(status, 0) << "run " << run << ": " << out;
  }
  auto column = pool().query(
      "SELECT data_type, is_nullable FROM information_schema.columns "
      "WHERE table_schema = $1 AND table_name = 'mk_refresh_tokens' AND column_name = 'family_id'",
      {db::Param::str(kSchema)});
  ASSERT_EQ(column.rows.size(), 1u);
  EXPECT_EQ(column.rows[0].text(0), "bigint");
  // The column has to accept null, because the row inserted in SetUp has no family to be given.
  EXPECT_EQ(column.rows[0].text(1), "YES");
  auto index = pool().query("SELECT indexdef FROM pg_indexes WHERE schemaname = $1 AND indexname = 'ix_mk_refresh_tokens_family_open'",
                            {db::Param::str(kSchema)});
  ASSERT_EQ(index.rows.size(), 1u);
  // PostgreSQL prints the predicate in its own normalised form, hence the parentheses in the
  // expected text.
  EXPECT_NE(index.rows[0].text(0).find("WHERE (revoked_at IS NULL)"), std::string::npos) << index.rows[0].text(0);
  auto rows = pool().query(std::string("SELECT token_hash, family_id IS NULL FROM ") + kSchema + ".mk_refresh_tokens");
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].text(0), "old");
  EXPECT_TRUE(rows.rows[0].boolean(1));
}

}  // namespace
}  // namespace korvel
