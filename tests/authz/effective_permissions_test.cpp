/*
 * Compares permission decisions computed for all registered pairs at once with those of the chain
 * that decides one module and action at a time. Before each test a fixture puts grants and denials
 * on users, roles and role departments, and kCallers lists callers who are decided at different
 * levels. A second test pins single outcomes by hand, so the comparison cannot pass on data that
 * exercises nothing. The last one goes through the HTTP handlers and checks their bodies and
 * refusals.
 */
#include "authz/effective_permission_handlers.h"
#include "authz/effective_permissions.h"
#include "authz/permission_repository.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "db/pg.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace korvel::authz {
namespace {

// Two roles of this test, overrides for three users and grants at all
// three levels over pairs the route table registers.
constexpr int64_t kRoleA = 900501, kRoleB = 900502;
// The fourth user gets no override, so departments and role decide there. The SQL below repeats
// these ids as literals and has to be changed with them.
constexpr int64_t kUser1 = 900601, kUser2 = 900602, kUser3 = 900603, kUser4 = 900604;

void clear_fixture(db::PgPool& pool) {
  // The range is wider than the four ids in use, leaving room for more users without touching this
  // line.
  pool.query("DELETE FROM mk_sys_user_permissions WHERE user_id BETWEEN 900601 AND 900609");
  pool.query("DELETE FROM mk_sys_role_department_permissions WHERE role_id IN (900501, 900502)");
  pool.query("DELETE FROM mk_sys_role_permissions WHERE role_id IN (900501, 900502)");
}

void load_fixture(db::PgPool& pool) {
  // Leftovers of an interrupted run would otherwise mix with the rows inserted below.
  clear_fixture(pool);
  pool.query(
      "INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES "
      "(900501, 'order', 'view', true), (900501, 'order', 'export', true), (900501, 'finance', 'view', false), "
      "(900501, 'user', 'view', true), (900501, 'system', 'view', true), (900502, 'order', 'view', false), "
      "(900502, 'customer', 'view', true)");
  // The two departments disagree on order:export on purpose: IDT_D1 denies and IDT_D2 grants, so a
  // caller in one gets another answer than a caller in both.
  pool.query(
      "INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed) VALUES "
      "(900501, 'IDT_D1', 'order', 'export', false), (900501, 'IDT_D2', 'order', 'export', true), "
      "(900501, 'IDT_D1', 'finance', 'view', true), (900501, 'IDT_D1', 'customer', 'view', false), "
      "(900501, 'IDT_D2', 'user', 'view', false), (900502, 'IDT_D2', 'order', 'view', true)");
  pool.query(
      "INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES "
      "(900601, 'order', 'view', false), (900602, 'finance', 'export', true), (900603, 'customer', 'view', true), "
      "(900603, 'user', 'view', false)");
}

struct Caller {
  int64_t user, role;
  std::vector<std::string> departments;
};

// Tests pick callers by position, kCallers[0] to kCallers[5], so new ones belong at the end.
const Caller kCallers[] = {
    {kUser1, kRoleA, {"IDT_D1"}},
    {kUser2, kRoleA, {"IDT_D1", "IDT_D2"}},
    {kUser3, kRoleA, {}},
    {kUser4, kRoleB, {"IDT_D2"}},
    {kUser4, kRoleB, {"IDT_D9"}},  // a department without grants
    {1000000, 3, {"BILGI_ISLEM", "YONETIM"}},
    {kUser1, 990999, {"IDT_D1"}},  // a role that does not exist
};

class EffectivePermissions : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    load_fixture(pool());
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is no pool to clean.
    if (testing::app_db()) clear_fixture(pool());
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // Calls the handler directly with the given claims; a null pointer stands for a request without
  // a login. The path is a placeholder.
  http::Response call(RouteHandler handler, std::shared_ptr<auth::Claims> claims) {
    auto req = http::make_request("GET", "/api/permissions/x");
    req.ctx.claims = std::move(claims);
    http::Response res;
    testing::handle(handler, testing::deps(), req, res);
    return res;
  }
  // The role code is passed separately because the matrix endpoint finds the role by code, while
  // the permission queries here take the role id.
  static std::shared_ptr<auth::Claims> claims(const Caller& c, std::string role_code = "") {
    auto cl = std::make_shared<auth::Claims>();
    cl->ID = c.user;
    cl->RoleID = c.role;
    cl->RoleCode = std::move(role_code);
    cl->DepartmentCodes = c.departments;
    return cl;
  }
};

using Decision = std::tuple<std::string, std::string, std::string, bool>;

// Brings the decisions into one fixed order, since the queries need not return rows in the order
// the test collects them.
std::vector<Decision> sorted(const std::vector<PairDecision>& in) {
  std::vector<Decision> out;
  // value() throws on a decision that was never set, so a gap fails the test instead of passing
  // for a denial.
  for (const auto& d : in) out.emplace_back(d.Module, d.Action, d.Path, d.Allowed.value());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(EffectivePermissions, SetBasedDecisionsEqualThePerPairChain) {
  PermissionRepository chain(pool());
  auto pairs = pool().query("SELECT DISTINCT module_code, action FROM mk_sys_routes");
  auto routes = pool().query("SELECT DISTINCT module_code, action, path FROM mk_sys_routes");
  // Holds when at least one pair has several paths. Without that, the route comparison would
  // repeat the pair comparison.
  ASSERT_GT(routes.rows.size(), pairs.rows.size());
  for (const auto& c : kCallers) {
    std::vector<Decision> want_pairs, want_routes;
    for (const auto& row : pairs.rows) {
      bool allowed = chain.ResolvePermissionChain(c.user, c.role, c.departments, row.text(0), row.text(1));
      // The pair query leaves the path empty, so the expected tuple does too.
      want_pairs.emplace_back(row.text(0), row.text(1), "", allowed);
    }
    for (const auto& row : routes.rows) {
      // The chain knows nothing of paths: all routes of a pair must share its answer.
      bool allowed = chain.ResolvePermissionChain(c.user, c.role, c.departments, row.text(0), row.text(1));
      want_routes.emplace_back(row.text(0), row.text(1), row.text(2), allowed);
    }
    std::sort(want_pairs.begin(), want_pairs.end());
    std::sort(want_routes.begin(), want_routes.end());
    EXPECT_EQ(sorted(ResolveEffectivePairs(pool(), c.user, c.role, c.departments)), want_pairs) << c.user;
    EXPECT_EQ(sorted(ResolveRouteAccess(pool(), c.user, c.role, c.departments)), want_routes) << c.user;
  }
}

TEST_F(EffectivePermissions, FixtureCoversEveryLevel) {
  // The equality above means something only if each level decides somewhere.
  auto got = [&](const Caller& c, const std::string& m, const std::string& a) {
    for (const auto& d : ResolveEffectivePairs(pool(), c.user, c.role, c.departments))
      if (d.Module == m && d.Action == a) return *d.Allowed;
    // An unregistered pair is reported as a failure, because the false returned below would
    // otherwise pass for a denial.
    ADD_FAILURE() << m << ":" << a << " not registered";
    return false;
  };
  EXPECT_FALSE(got(kCallers[0], "order", "view"));       // override denies a role grant
  EXPECT_FALSE(got(kCallers[0], "order", "export"));     // department denial beats role grant
  // IDT_D1 denies and IDT_D2 grants; the caller is in both and gets in, whereas the line above has
  // IDT_D1 alone.
  EXPECT_TRUE(got(kCallers[1], "order", "export"));      // a grant in any department wins
  EXPECT_TRUE(got(kCallers[0], "finance", "view"));      // department grant beats role denial
  EXPECT_TRUE(got(kCallers[1], "finance", "export"));    // override without any grant
  EXPECT_TRUE(got(kCallers[2], "system", "view"));       // no departments: the role decides
  EXPECT_FALSE(got(kCallers[2], "user", "view"));        // override denies
  EXPECT_FALSE(got(kCallers[2], "order", "update"));     // no rule
  EXPECT_TRUE(got(kCallers[3], "order", "view"));        // department grant beats role denial
  // IDT_D9 has no row for the pair, so the decision falls through to the role, which denies. The
  // same user in IDT_D2 is let in above.
  EXPECT_FALSE(got(kCallers[4], "order", "view"));
}

TEST_F(EffectivePermissions, Endpoints) {
  // A denying override closes every route of the pair, while the matrix
  // shows only the role's own grant.
  auto res = call(GetUserRoutePermissionsHandler, claims(kCallers[0]));
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  int order_view_routes = 0;
  auto routes = json::parse(res.body);
  for (const auto& v : routes.as_array()) {
    const auto& o = v.as_object();
    std::string route(o.at("route").as_string());
    if (route == "/api/orders/list" || route == "/api/order/get/{id}" || route == "/api/products") {
      EXPECT_FALSE(o.at("can_access").as_bool()) << route;
      ++order_view_routes;
    }
    if (route == "/api/permissions/routes") {
      EXPECT_TRUE(o.at("can_access").as_bool());
    }
  }
  // The loop checks a route only when it is listed, so the count proves that all three were there.
  EXPECT_EQ(order_view_routes, 3);

  // The code in capitals must still resolve, while a trailing blank in the table below must not.
  // This user's override denies order:view and still does not show here.
  res = call(GetMyPermissionMatrix, claims({kUser1, 1, {"IDT_D1"}}, "SALES"));
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_NE(res.body.find(R"({"module":"order","action":"view","allowed":true})"), std::string::npos) << res.body;

  res = call(GetMyEffectivePermissions, claims(kCallers[5]));
  ASSERT_EQ(res.effective_status(), 200);
  auto pairs = json::parse(res.body).as_array();  // a copy: the parsed document is a temporary
  EXPECT_FALSE(pairs.empty());
  // The administrator's pairs must all be allowed. The emptiness check above keeps an empty list
  // from passing, and a failure prints the pair concerned.
  for (const auto& v : pairs) EXPECT_TRUE(v.as_object().at("allowed").as_bool()) << boost::json::serialize(v);

  // The last two rows pair usable claims with a role code that cannot be resolved, which is
  // answered as a server error and not as a refusal.
  struct Case {
    std::string name;
    RouteHandler handler;
    std::shared_ptr<auth::Claims> claims;
    int status;
    std::string body;
  } cases[] = {
      {"routes without claims", GetUserRoutePermissionsHandler, nullptr, 401, "unauthorized\n"},
      {"effective without claims", GetMyEffectivePermissions, nullptr, 401, "unauthorized\n"},
      {"matrix without claims", GetMyPermissionMatrix, nullptr, 401, "unauthorized\n"},
      {"matrix of an unknown role code", GetMyPermissionMatrix, claims(kCallers[0], "nobody"), 500,
       "role resolve error\n"},
      {"matrix of a role code with a trailing blank", GetMyPermissionMatrix, claims(kCallers[0], "admin "), 500,
       "role resolve error\n"},
  };
  for (const auto& c : cases) {
    auto r = call(c.handler, c.claims);
    EXPECT_EQ(r.effective_status(), c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
  }
}

}  // namespace
}  // namespace korvel::authz
