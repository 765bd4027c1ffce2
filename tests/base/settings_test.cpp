// The one table of settings: how each kind of variable is read, and that
// --help and the example environment file name every setting it reads.
#include "base/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace korvel {
namespace {

// Sets variables for one test and puts the old values back.
struct ScopedEnv {
  std::map<std::string, std::optional<std::string>> saved;
  explicit ScopedEnv(const std::map<std::string, std::string>& vars) {
    for (const auto& [k, v] : vars) {
      const char* old = std::getenv(k.c_str());
      saved[k] = old ? std::optional<std::string>(old) : std::nullopt;
      setenv(k.c_str(), v.c_str(), 1);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [k, v] : saved) {
      if (v) setenv(k.c_str(), v->c_str(), 1);
      else unsetenv(k.c_str());
    }
  }
};

TEST(Settings, EachKindOfVariableIsReadAsBefore) {
  ScopedEnv env({
      {"POSTGRES_CONN", " host=x "},          // raw: kept as written
      {"UI_DIR", "  /srv/ui  "},              // trimmed
      {"APP_FRONTEND_URL", ""},               // empty: default
      {"LOG_LEVEL", "  info "},               // trimmed, else default
      {"POSTGRES_MAX_OPEN_CONNS", "12"},      // the idle limit follows it
      {"POSTGRES_MAX_IDLE_CONNS", ""},
      {"HTTP_WORKER_THREADS", "-3"},          // not positive: default
      {"HTTP_MAX_CONNECTIONS", "10x"},        // not a number: default
      {"DOCS_ENABLED", " Off "},
  });
  Settings s = Settings::from_env();
  EXPECT_EQ(s.postgres_conn, " host=x ");
  EXPECT_EQ(s.ui_dir, "/srv/ui");
  EXPECT_EQ(s.app_frontend_url, "http://localhost:9000");
  EXPECT_EQ(s.log_level, "info");
  EXPECT_EQ(s.postgres_max_open_conns, 12);
  EXPECT_EQ(s.postgres_max_idle_conns, 12);
  EXPECT_EQ(s.http_worker_threads, 32);
  EXPECT_EQ(s.http_max_connections, 4096);
  EXPECT_FALSE(s.docs_enabled);
}

TEST(Settings, CacheLifetimeStaysWithinOneSecond) {
  struct Case {
    const char* value;
    long ttl_ms;
  } cases[] = {
      {"", 1000},      // unset: the default
      {"250", 250},
      {"0", 0},        // no cache
      {"5000", 1000},  // never above one second
      {"-1", 1000},    // not a count: the default
      {"1e3", 1000},
      {"99999999999999999999999", 1000},
  };
  for (const auto& c : cases) {
    ScopedEnv env(std::map<std::string, std::string>{{"AUTHZ_CACHE_TTL_MS", c.value}});
    EXPECT_EQ(Settings::from_env().authz_cache_ttl_ms, c.ttl_ms) << c.value;
  }
}

TEST(Settings, DocsSwitchKeepsItsDefaultOnAnUnknownWord) {
  struct Case {
    const char* value;
    bool enabled;
  } cases[] = {{"", true}, {"true", true}, {"1", true}, {"YES", true}, {"on", true},
               {"false", false}, {"0", false}, {"no", false}, {"maybe", true}};
  for (const auto& c : cases) {
    ScopedEnv env(std::map<std::string, std::string>{{"DOCS_ENABLED", c.value}});
    EXPECT_EQ(Settings::from_env().docs_enabled, c.enabled) << "DOCS_ENABLED=" << c.value;
  }
}

TEST(Settings, HelpShowsEverySettingOnceWithItsDefault) {
  std::map<std::string, std::string> shown;
  for (const auto& d : Settings::documented()) {
    EXPECT_FALSE(d.meaning.empty()) << d.name;
    EXPECT_TRUE(shown.emplace(d.name, d.default_value).second) << d.name << " is listed twice";
  }
  EXPECT_EQ(shown["HTTP_MAX_BODY_BYTES"], "33554432");
  EXPECT_EQ(shown["LOG_LEVEL"], "debug");
  EXPECT_EQ(shown["DOCS_ENABLED"], "true");
  EXPECT_EQ(shown["POSTGRES_MAX_IDLE_CONNS"], "POSTGRES_MAX_OPEN_CONNS");
  EXPECT_EQ(shown["JWT_SECRET"], "none: start-up stops");
  EXPECT_EQ(shown["FRONTEND_URL"], "");
}

// deploy/korvel.env.example is what an installation starts from: it names
// each setting of the table, and nothing else, as NAME= or #NAME=.
TEST(Settings, ExampleEnvironmentFileNamesEverySetting) {
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/deploy/korvel.env.example");
  ASSERT_TRUE(in) << "deploy/korvel.env.example is missing";
  std::set<std::string> named;
  for (std::string line; std::getline(in, line);) {
    std::string_view l = line;
    if (l.starts_with("#")) l.remove_prefix(1);
    auto eq = l.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string_view name = l.substr(0, eq);
    if (name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string_view::npos)
      named.emplace(name);
  }
  std::set<std::string> table;
  for (const auto& d : Settings::documented()) table.insert(d.name);
  EXPECT_EQ(named, table);
}

}  // namespace
}  // namespace korvel
