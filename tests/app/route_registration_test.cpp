/*
 * Checks the route table against itself and against what registration leaves in the database. The
 * first test needs no database: it reads the rows and pins their uniqueness, their two ends and
 * the public paths. The fixture's tests go through the shared application pool, one running the
 * whole of InitRoutes and comparing each table row with its stored route and grant, the other
 * calling autoRegisterRouteV3 repeatedly on a throwaway path. They work on real tables, so the
 * throwaway rows are deleted at the end.
 */
#include "app/route_table.h"
#include "app/routes.h"
#include "support/capture_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <set>

namespace korvel::app {
namespace {

// Every row is a route of its own: no path and method twice. The count
// follows the table, so adding a route is one row.
TEST(RouteTable, DistinctRoutesInOrder) {
  auto rows = route_table();
  ASSERT_FALSE(rows.empty());
  std::set<std::pair<std::string_view, std::string_view>> keys;
  // A repeated pair collapses in the set, so the sizes differ as soon as two rows share both path
  // and method. One path under two methods is fine.
  for (const auto& r : rows) keys.emplace(r.path, r.method);
  EXPECT_EQ(keys.size(), rows.size());
  EXPECT_EQ(rows.front().path, "/api/auth/login");
  EXPECT_EQ(rows.back().path, "/api/admin/users/{id}/piyasa-sync");
  EXPECT_EQ(rows.back().action, "user.update");
  // Pins the complete public list in table order: making another route public, or moving one of
  // these, has to be reflected here.
  std::vector<std::string_view> publics;
  for (const auto& r : rows)
    if (r.is_public) publics.push_back(r.path);
  EXPECT_EQ(publics, (std::vector<std::string_view>{"/api/auth/login", "/api/auth/refresh", "/api/auth/logout",
                                                     "/api/password/reset"}));
}

struct RegistrationTest : ::testing::Test {
  void SetUp() override { KORVEL_REQUIRE_APP_DB(); }
  db::PgPool& pool() { return *testing::app_db(); }
};

TEST_F(RegistrationTest, InitRoutesRecordsEveryRouteAndGrantsTheAdministrator) {
  testing::CaptureLog log;
  // Only the application database is supplied; building the router and registering must work with
  // the other two dependencies null.
  AppDeps deps{testing::app_db(), nullptr, nullptr};
  auto router = InitRoutes(deps);
  EXPECT_EQ(router->routes().size(), route_table().size() + 1);  // the front-end's "/" and every API route
  for (const auto& r : route_table()) {
    auto rs = pool().query("SELECT module_code, action FROM mk_sys_routes WHERE path = $1 AND method = $2",
                           {db::Param::str(r.path), db::Param::str(r.method)});
    // Stops the test before rows[0] is read from an empty result, and also catches a route stored
    // twice.
    ASSERT_EQ(rs.rows.size(), 1u) << r.path;
    EXPECT_EQ(rs.rows[0].text(0), r.module);
    EXPECT_EQ(rs.rows[0].text(1), r.action);
    // Role 3 is the administrator. The count ignores the allowed column, so a grant that was
    // switched off still counts as present.
    auto grant = pool().query(
        "SELECT count(*) FROM mk_sys_role_permissions WHERE role_id = 3 AND module_code = $1 AND action = $2",
        {db::Param::str(r.module), db::Param::str(r.action)});
    EXPECT_EQ(grant.rows[0].int64(0), 1) << r.module << ":" << r.action;
  }
  EXPECT_TRUE(log.has_err("✅ Route+Perm registered → POST /api/auth/login [auth:login]"));
}

TEST_F(RegistrationTest, ReRegistrationRewritesModuleButKeepsAdministratorChoices) {
  // The process id keeps the path apart from that of another run on the same database.
  const std::string path = "/api/test-registration-" + std::to_string(::getpid());
  autoRegisterRouteV3(pool(), path, "GET", "testmod_a", "view");
  // Same path and method with another module: the one stored row must be rewritten, not joined by
  // a second.
  autoRegisterRouteV3(pool(), path, "GET", "testmod_b", "view");
  auto rs = pool().query("SELECT module_code FROM mk_sys_routes WHERE path = $1", {db::Param::str(path)});
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0].text(0), "testmod_b");

  pool().query("UPDATE mk_sys_role_permissions SET allowed = false WHERE role_id = 3 AND module_code = 'testmod_b'");
  // Registers again after the grant was switched off, as a restart would; the row must stay single
  // and keep allowed = false.
  autoRegisterRouteV3(pool(), path, "GET", "testmod_b", "view");
  auto grant = pool().query(
      "SELECT allowed FROM mk_sys_role_permissions WHERE role_id = 3 AND module_code = 'testmod_b' AND action = 'view'");
  ASSERT_EQ(grant.rows.size(), 1u);
  EXPECT_FALSE(grant.rows[0].boolean(0));

  pool().query("DELETE FROM mk_sys_routes WHERE path = $1", {db::Param::str(path)});
  pool().query("DELETE FROM mk_sys_role_permissions WHERE module_code IN ('testmod_a', 'testmod_b')");
}

}  // namespace
}  // namespace korvel::app
