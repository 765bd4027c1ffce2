#pragma once
// Access to the throwaway databases scripts/test.sh starts. Integration
// tests skip themselves when the variables are not set (plain ctest run).
//   TEST_POSTGRES_CONN  key=value conninfo of the application database
//                       (schema and demo data loaded)
//   TEST_ERP_CONN       postgresql:// URL of the ERP stand-in (varne_v3)
#include "auditlog/activity_log.h"
#include "db/erp.h"
#include "deps/app_deps.h"
#include "db/pg.h"
#include "http/failure_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

namespace korvel::testing {

inline std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// One pool per test process over the application database.
inline std::shared_ptr<db::PgPool> app_db() {
  static std::shared_ptr<db::PgPool> pool = [] {
    std::string conn = env_or_empty("TEST_POSTGRES_CONN");
    return conn.empty() ? nullptr : db::PgPool::open(conn, db::app_pool_options());
  }();
  return pool;
}

inline std::shared_ptr<db::ErpDb> erp_db() {
  static std::shared_ptr<db::ErpDb> erp = [] {
    std::string url = env_or_empty("TEST_ERP_CONN");
    return url.empty() ? nullptr : db::open_erp(url);
  }();
  return erp;
}

// One activity writer per test process, without a pool: handlers' entries
// reach only the observer a test sets on it, never the database.
inline std::shared_ptr<auditlog::ActivityWriter> activity() {
  static std::shared_ptr<auditlog::ActivityWriter> writer = [] {
    return std::make_shared<auditlog::ActivityWriter>(nullptr, 1000);
  }();
  return writer;
}

// The handler dependencies over the test databases (no mailer).
// Settings as the service would read them from the test's environment
// (tests set JWT_SECRET and the like there).
inline AppDeps deps() {
  AppDeps d{app_db(), erp_db(), nullptr};
  d.settings = std::make_shared<const Settings>(Settings::from_env());
  d.activity = activity();
  return d;
}

// The token secret the test's environment holds.
inline std::string jwt_secret() { return env_or_empty("JWT_SECRET"); }

// Runs a route handler as the route table does, behind the failure guard
// that turns its http::ErrorReply (or an unexpected failure) into the answer.
inline void handle(RouteHandler fn, const AppDeps& deps, http::Request& req, http::Response& res) {
  http::FailureGuard([&](http::Request& r, http::Response& s) { fn(deps, r, s); })(req, res);
  // What the server would send: a shared answer's bytes, read as the body.
  if (res.shared_body) res.body = *std::exchange(res.shared_body, nullptr);
}

}  // namespace korvel::testing

// Use at the top of a test that needs the application database.
#define KORVEL_REQUIRE_APP_DB()                                                   \
  do {                                                                            \
    if (!::korvel::testing::app_db()) GTEST_SKIP() << "TEST_POSTGRES_CONN not set"; \
  } while (0)
#define KORVEL_REQUIRE_ERP_DB()                                               \
  do {                                                                        \
    if (!::korvel::testing::erp_db()) GTEST_SKIP() << "TEST_ERP_CONN not set"; \
  } while (0)
