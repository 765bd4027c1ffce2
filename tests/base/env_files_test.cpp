/*
 * Checks load_env_files on files written to a temporary directory: how a line is parsed, which
 * source wins for a name, and what a missing .env does. Values are read back through env() from
 * the real process environment, so the fixture clears the names it uses before each test.
 */
#include "base/env_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvel::base {
namespace {
namespace fs = std::filesystem;

struct EnvFilesTest : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    // Process id and test name keep the directories of parallel test processes apart.
    dir = fs::temp_directory_path() / ("korvel-env-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // A value already in the environment wins over the files, so one left by an earlier test would
    // hide what the file says. A new test variable belongs in this list.
    for (const char* v : {"KT_A", "KT_B", "KT_C", "KT_D", "KT_E", "KT_F", "KT_MAIL", "KT_BOTH"}) unsetenv(v);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(EnvFilesTest, ParsesCommentsQuotesAndExport) {
  write(".env",
        "# comment\n\nKT_A=plain\nexport KT_B = spaced value \nKT_C=\"quoted # not comment\"\nKT_D='single'\n"
        "KT_E=value # trailing comment\nKT_F=\"line\\nbreak\"\nnot a line\n");
  write("mail.env", "");
  ASSERT_TRUE(load_env_files(dir));
  EXPECT_EQ(env("KT_A"), "plain");
  EXPECT_EQ(env("KT_B"), "spaced value");
  EXPECT_EQ(env("KT_C"), "quoted # not comment");
  EXPECT_EQ(env("KT_D"), "single");
  EXPECT_EQ(env("KT_E"), "value");
  EXPECT_EQ(env("KT_F"), "line\nbreak");
}

TEST_F(EnvFilesTest, EnvironmentWinsThenDotEnvThenMailEnv) {
  setenv("KT_A", "from-environment", 1);
  write(".env", "KT_A=from-file\nKT_BOTH=dotenv\n");
  write("mail.env", "KT_BOTH=mail\nKT_MAIL=mail-only\n");
  ASSERT_TRUE(load_env_files(dir));
  EXPECT_EQ(env("KT_A"), "from-environment");
  EXPECT_EQ(env("KT_BOTH"), "dotenv");
  EXPECT_EQ(env("KT_MAIL"), "mail-only");
}

TEST_F(EnvFilesTest, MissingDotEnvSkipsMailEnv) {
  write("mail.env", "KT_MAIL=mail-only\n");
  EXPECT_FALSE(load_env_files(dir));
  EXPECT_EQ(env("KT_MAIL"), "");
}

}  // namespace
}  // namespace korvel::base
