/*
 * Checks the queries that decide all permissions of a user at once against the code that decides
 * them one at a time. A user's override comes first, then the grants of the role in the user's
 * departments, where one grant outweighs any denial, then the role's own row; with no row at all
 * the answer is a refusal. The first fixture passes user, role and departments in directly, as a
 * token would carry them, and compares with the per-pair chain. The second seats real users, asks
 * which level decided, and compares with the route guard. Both write to the shared test database
 * under fixed ids, and clear those before and after each test.
 */
#include "authz/effective_permission_handlers.h"
#include "authz/effective_permissions.h"
#include "authz/permission_admin_handlers.h"
#include "authz/permission_repository.h"
#include "authz/piyasa_cache.h"
#include "authz/role_department_permission_handlers.h"
#include "authz/route_decision_cache.h"
#include "authz/route_guard.h"
#include "authz/user_state.h"

#include "auth/claims.h"
#include "base/errors.h"
#include "base/json_reader.h"
#include "db/pg.h"
#include "support/capture_log.h"
#include "support/seated_user.h"
#include "support/test_env.h"
#include "users/role_assignment_handlers.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace korvel::authz {
namespace {

// Two roles of this test, overrides for three users and grants at all
// three levels over pairs the route table registers.
constexpr int64_t kRoleA = 900501, kRoleB = 900502;
// The fourth user has no override in the fixture, so its answers come from the department and role
// rows alone.
constexpr int64_t kUser1 = 900601, kUser2 = 900602, kUser3 = 900603, kUser4 = 900604;

// Deletes by the fixed ids written out here, so a new user or role of the fixture must fall within
// them or be added.
void clear_fixture(db::PgPool& pool) {
  pool.query("DELETE FROM mk_sys_user_permissions WHERE user_id BETWEEN 900601 AND 900609");
  pool.query("DELETE FROM mk_sys_role_department_permissions WHERE role_id IN (900501, 900502)");
  pool.query("DELETE FROM mk_sys_role_permissions WHERE role_id IN (900501, 900502)");
}

// The rows are chosen to contradict each other across levels. For the first role order:export is
// granted by the role, denied in IDT_D1 and granted in IDT_D2: a caller in IDT_D1 alone is
// refused, a caller in both departments is allowed.
void load_fixture(db::PgPool& pool) {
  clear_fixture(pool);
  pool.query(
      "INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES "
      "(900501, 'order', 'view', true), (900501, 'order', 'export', true), (900501, 'finance', 'view', false), "
      "(900501, 'user', 'view', true), (900501, 'system', 'view', true), (900502, 'order', 'view', false), "
      "(900502, 'customer', 'view', true)");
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

// Who asks, as the functions under test take it: plain arguments. The users and roles need no rows
// of their own, only the permission rows that name them.
struct Caller {
  int64_t user, role;
  std::vector<std::string> departments;
};

// The tests below pick callers by their position, so new ones belong at the end.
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
    // TearDown runs even when SetUp stopped early, so the database may not be there.
    if (testing::app_db()) clear_fixture(pool());
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // Calls a handler directly, without the route guard. Null claims stand for a request that
  // carries no identity.
  http::Response call(RouteHandler handler, std::shared_ptr<auth::Claims> claims) {
    auto req = http::make_request("GET", "/api/permissions/x");
    req.ctx.claims = std::move(claims);
    http::Response res;
    testing::handle(handler, testing::deps(), req, res);
    return res;
  }
  // The role code may stay empty for handlers that go by the ids; the permission matrix needs it.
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

// Brings decisions into a comparable order, since the order of the results is not what is being
// tested. value() throws on a decision that was left open, so a missing answer cannot pass for a
// refusal.
std::vector<Decision> sorted(const std::vector<PairDecision>& in) {
  std::vector<Decision> out;
  for (const auto& d : in) out.emplace_back(d.Module, d.Action, d.Path, d.Allowed.value());
  std::sort(out.begin(), out.end());
  return out;
}

// The chain is asked once per pair and caller and gives the expected answer; the set-based
// functions must return the same for all pairs in one go. Whole lists are compared, so a missing,
// additional or repeated entry fails as well as a wrong decision.
TEST_F(EffectivePermissions, SetBasedDecisionsEqualThePerPairChain) {
  PermissionRepository chain(pool());
  auto pairs = pool().query("SELECT DISTINCT module_code, action FROM mk_sys_routes");
  auto routes = pool().query("SELECT DISTINCT module_code, action, path FROM mk_sys_routes");
  // There must be pairs that several routes share. Otherwise the comparison by route would show
  // nothing that the one by pair does not.
  ASSERT_GT(routes.rows.size(), pairs.rows.size());
  for (const auto& c : kCallers) {
    std::vector<Decision> want_pairs, want_routes;
    for (const auto& row : pairs.rows) {
      bool allowed = chain.ResolvePermissionChain(c.user, c.role, c.departments, row.text(0), row.text(1));
      // A decision about a pair belongs to no single route, so its path is expected to be empty.
      want_pairs.emplace_back(row.text(0), row.text(1), "", allowed);
    }
    for (const auto& row : routes.rows) {
      // The path plays no part in the decision: every route of a pair is expected to carry the
      // answer of the pair.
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
    // An unregistered pair is reported as a failure of its own. Returning false alone would
    // satisfy the expectations of a refusal.
    ADD_FAILURE() << m << ":" << a << " not registered";
    return false;
  };
  EXPECT_FALSE(got(kCallers[0], "order", "view"));       // override denies a role grant
  EXPECT_FALSE(got(kCallers[0], "order", "export"));     // department denial beats role grant
  EXPECT_TRUE(got(kCallers[1], "order", "export"));      // a grant in any department wins
  EXPECT_TRUE(got(kCallers[0], "finance", "view"));      // department grant beats role denial
  EXPECT_TRUE(got(kCallers[1], "finance", "export"));    // override without any grant
  EXPECT_TRUE(got(kCallers[2], "system", "view"));       // no departments: the role decides
  EXPECT_FALSE(got(kCallers[2], "user", "view"));        // override denies
  EXPECT_FALSE(got(kCallers[2], "order", "update"));     // no rule
  EXPECT_TRUE(got(kCallers[3], "order", "view"));        // department grant beats role denial
  // The same user and role as in the line above, but IDT_D9 has no rows, so the role's own denial
  // decides.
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
    // Three routes that share the pair order:view, which the first caller's override denies
    // although the role grants it.
    if (route == "/api/orders/list" || route == "/api/order/get/{id}" || route == "/api/products") {
      EXPECT_FALSE(o.at("can_access").as_bool()) << route;
      ++order_view_routes;
    }
    if (route == "/api/permissions/routes") {
      // A route that has to stay open for the same caller, so that a list refusing everything
      // would not pass.
      EXPECT_TRUE(o.at("can_access").as_bool());
    }
  }
  // The loop checks only the routes it comes across. The count makes sure that all three were
  // there to be checked.
  EXPECT_EQ(order_view_routes, 3);

  // The user is the one whose override denies order:view, yet the matrix must show it as allowed.
  res = call(GetMyPermissionMatrix, claims({kUser1, 1, {"IDT_D1"}}, "SALES"));
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_NE(res.body.find(R"({"module":"order","action":"view","allowed":true})"), std::string::npos) << res.body;

  res = call(GetMyEffectivePermissions, claims(kCallers[5]));
  ASSERT_EQ(res.effective_status(), 200);
  auto pairs = json::parse(res.body).as_array();  // a copy: the parsed document is a temporary
  // An empty list would pass the loop below without a single check.
  EXPECT_FALSE(pairs.empty());
  for (const auto& v : pairs) EXPECT_TRUE(v.as_object().at("allowed").as_bool()) << boost::json::serialize(v);

  // In both cases of a matrix that fails, the claims do carry a role id. The 500 shows that the
  // matrix goes by the role code, and the trailing blank shows that the code is taken exactly as
  // written.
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

// Another user's pairs with the level that decided them. Users seated in
// the database (the view reads their standing, not a token): a role with
// grants at every level, a second role that denies what the first grants,
// and departments one of which the user no longer works in.
constexpr int64_t kLevelRole = 901101, kOtherRole = 901102;
constexpr int64_t kInDepts = 1901101;   // kLevelRole; IDT_E1 and IDT_E3, and IDT_E2 no longer active
constexpr int64_t kNoDepts = 1901102;   // kLevelRole; no department
constexpr int64_t kNoRole = 1901103;    // no role, no department
constexpr int64_t kTwoRoles = 1901104;  // kOtherRole and kLevelRole
constexpr int64_t kNobody = 1901199;    // no such user

// The lambda is called on the spot, so the claims are built once and shared by all tests. The
// helper below takes them as a pointer to const, so no call can change them for the next.
const auto kAdminCaller = [] {
  auto c = std::make_shared<auth::Claims>();
  c->ID = 1000000;
  c->RoleID = 3;
  c->RoleCode = "admin";
  c->DepartmentCodes = std::vector<std::string>{"BILGI_ISLEM", "YONETIM"};
  return c;
}();

class UserEffectivePermissions : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    // Leftovers of a run that was broken off would otherwise collide with the rows inserted below.
    clear();
    testing::SeatUser(pool(), {kInDepts, kLevelRole, "", {"IDT_E1", "IDT_E2", "IDT_E3"}});
    // The membership stays but is switched off. IDT_E2 is the only place that grants user:view to
    // this role, so the role's own denial has to show through.
    pool().query("UPDATE dfusr_dprt SET is_active = false WHERE dfusr_id = 1901101 "
                 "AND dprt_id = (SELECT id FROM mk_dprt WHERE code = 'IDT_E2')");
    testing::SeatUser(pool(), {kNoDepts, kLevelRole, "", {}});
    // Role 0 seats a user who holds no role.
    testing::SeatUser(pool(), {kNoRole, 0, "", {}});
    testing::SeatUser(pool(), {kTwoRoles, kOtherRole, "", {}});
    // The role with the lower id is added second. If the order of assignment decided,
    // customer:view would be refused by the other role; by id it is granted.
    pool().query("INSERT INTO dfrole_usr (dfusr_id, dfrole_id) VALUES (1901104, 901101)");
    pool().query(
        "INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES "
        "(901101, 'order', 'view', true), (901101, 'order', 'export', true), (901101, 'finance', 'view', false), "
        "(901101, 'customer', 'view', true), (901101, 'user', 'view', false), (901102, 'customer', 'view', false)");
    // For finance:view the user's two active departments disagree: IDT_E1 grants and IDT_E3
    // denies, and the role denies too. The single grant must win.
    pool().query(
        "INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed) "
        "VALUES (901101, 'IDT_E1', 'order', 'export', false), (901101, 'IDT_E1', 'finance', 'view', true), "
        "(901101, 'IDT_E3', 'finance', 'view', false), (901101, 'IDT_E2', 'user', 'view', true)");
    // The second override belongs to the user without a role, to show that an override is enough
    // by itself.
    pool().query(
        "INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES "
        "(1901101, 'order', 'view', false), (1901103, 'finance', 'export', true)");
  }
  void TearDown() override {
    if (testing::app_db()) clear();
  }
  // Removes the permission rows and then the users they belong to. The role ids and the range of
  // user ids are written out and must cover the constants above.
  void clear() {
    pool().query("DELETE FROM mk_sys_user_permissions WHERE user_id BETWEEN 1901101 AND 1901199");
    pool().query("DELETE FROM mk_sys_role_department_permissions WHERE role_id IN (901101, 901102)");
    pool().query("DELETE FROM mk_sys_role_permissions WHERE role_id IN (901101, 901102)");
    for (int64_t id : {kInDepts, kNoDepts, kNoRole, kTwoRoles}) testing::UnseatUser(pool(), id);
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // module:action -> (allowed, level) of the user's view.
  std::map<std::string, std::pair<bool, std::string>> view(int64_t user) {
    std::map<std::string, std::pair<bool, std::string>> out;
    // Each decision is filed under a key such as "order:view", the form in which the cases below
    // name their pair.
    for (const auto& d : ResolveUserEffectivePermissions(pool(), user))
      out[d.Module + ":" + d.Action] = {d.Allowed, DecidingLevelName(d.Level)};
    return out;
  }
  // Calls a handler as the administrator unless another caller is given. The id variable is always
  // set, even to an empty string; handlers that take other path variables get them through the
  // last argument.
  http::Response call(RouteHandler handler, const std::string& method, const std::string& id,
                      std::shared_ptr<const auth::Claims> who = kAdminCaller, const std::string& body = "",
                      std::vector<std::pair<std::string, std::string>> more_vars = {}) {
    auto req = http::make_request(method, "/api/x", body);
    req.ctx.claims = std::move(who);
    req.ctx.path_vars = {{"id", id}};
    for (auto& v : more_vars) req.ctx.path_vars.push_back(std::move(v));
    http::Response res;
    testing::handle(handler, testing::deps(), req, res);
    return res;
  }
  http::Response read(int64_t user) {
    return call(GetUserEffectivePermissionsHandler, "GET", std::to_string(user));
  }
  testing::CaptureLog log;  // the walk logs two lines per pair
};

TEST_F(UserEffectivePermissions, EachPairNamesTheLevelThatDecided) {
  struct Case {
    int64_t user;
    std::string pair;
    bool allowed;
    std::string level;
    std::string why;
  } cases[] = {
      {kInDepts, "order:view", false, "user", "an override refuses what the role allows"},
      {kInDepts, "order:export", false, "role_department", "a department's denial beats the role's grant"},
      {kInDepts, "finance:view", true, "role_department",
       "a grant in one department beats a denial in another and the role's denial"},
      {kInDepts, "customer:view", true, "role", "only the role has a row"},
      {kInDepts, "user:view", false, "role", "a grant in a department no longer active does not count"},
      {kInDepts, "order:update", false, "none", "no level has a row"},
      {kNoDepts, "order:export", true, "role", "without departments the role decides"},
      {kNoRole, "finance:export", true, "user", "an override needs no role"},
      {kNoRole, "customer:view", false, "none", "no role, no override"},
      {kTwoRoles, "customer:view", true, "role", "the first role held, by id, decides"},
      {1000000, "user:update", true, "role_department", "the administrator: the start-up seed's department grants"},
  };
  // Several cases look at the same user, so each user's view is worked out once and then reused.
  std::map<int64_t, std::map<std::string, std::pair<bool, std::string>>> views;
  for (const auto& c : cases) {
    if (!views.count(c.user)) views[c.user] = view(c.user);
    const auto& v = views[c.user];
    auto it = v.find(c.pair);
    // Looked up with find, and stopping when nothing is found, so that a pair missing from the
    // route table is reported as such and not as a wrong level.
    ASSERT_NE(it, v.end()) << c.pair << " is not registered";
    EXPECT_EQ(it->second, std::make_pair(c.allowed, c.level)) << c.user << " " << c.pair << ": " << c.why;
  }
  // Every registered pair once, none invented.
  auto pairs = pool().query("SELECT count(*) FROM (SELECT DISTINCT module_code, action FROM mk_sys_routes) p");
  // The view must cover the whole route table, including pairs for which the user has no row at
  // any level.
  EXPECT_EQ(static_cast<int64_t>(views[kInDepts].size()), pairs.rows.at(0).int64(0));
  // An unknown user is an error and not a user without permissions, which would come back as a
  // list of refusals.
  EXPECT_THROW(ResolveUserEffectivePermissions(pool(), kNobody), NotFound);
}

// The view claims to be what the guard decides: for every registered route,
// a request of the user through the real guard reaches its handler exactly
// when the view allows the route's pair.
TEST_F(UserEffectivePermissions, AgreesWithTheRouteGuardOnEveryRoute) {
  auto routes = pool().query("SELECT path, method, module_code, action FROM mk_sys_routes");
  ASSERT_FALSE(routes.empty());
  // The role the token names for each user is the one the user is seated with; 0 again stands for
  // none.
  struct Seat {
    int64_t user, role_in_token;
  } seats[] = {{kInDepts, kLevelRole}, {kNoDepts, kLevelRole}, {kNoRole, 0}, {1000000, 3}};
  for (const auto& seat : seats) {
    auto v = view(seat.user);
    for (const auto& row : routes.rows) {
      // The token carries no departments. The guard is still expected to agree with the view,
      // which counts the grants of the departments the user is seated in.
      auto token = std::make_shared<auth::Claims>();
      token->ID = seat.user;
      token->RoleID = seat.role_in_token;
      bool reached = false;
      // Every request gets caches of its own, so each decision is made from the database and none
      // is carried over from the previous route or user.
      auto guard = AuthzGuardByRoute(testing::app_db(), std::make_shared<PiyasaCache>(),
                                     std::make_shared<RouteDecisionCache>(), std::make_shared<UserStandingCache>(),
                                     [&](http::Request&, http::Response&) { reached = true; });
      // The path is the same for all routes, because the guard goes by the template and the method
      // set on the request.
      auto req = http::make_request(row.text(1), "/api/idt");
      req.ctx.route_template = row.text(0);
      req.ctx.claims = token;
      http::Response res;
      guard(req, res);
      const std::string pair = row.text(2) + ":" + row.text(3);
      // This has to come first: indexing the map with an unknown pair would add an entry that says
      // refused, and that would agree with a guard that refuses.
      ASSERT_TRUE(v.count(pair)) << pair;
      EXPECT_EQ(reached, v[pair].first) << seat.user << " " << row.text(1) << " " << row.text(0) << " (" << pair
                                        << ", level " << v[pair].second << ")";
    }
  }
}

// One user is taken through a series of changes, each building on the one before, so the order of
// the steps matters. After each, the view must name the new level straight away.
TEST_F(UserEffectivePermissions, FollowsEverySaveAtOnce) {
  const std::string id = std::to_string(kInDepts);
  // Reads the view through its endpoint anew each time and sums up one pair as text, for example
  // "role allowed" or "none refused".
  auto entry = [&](const std::string& module, const std::string& action) {
    auto res = read(kInDepts);
    EXPECT_EQ(res.effective_status(), 200) << res.body;
    auto doc = json::parse(res.body);
    for (const auto& v : doc.as_array()) {
      const auto& o = v.as_object();
      if (o.at("module").as_string() == module && o.at("action").as_string() == action)
        return std::string(o.at("level").as_string()) + (o.at("allowed").as_bool() ? " allowed" : " refused");
    }
    // A word that no expectation uses, so a pair that is not listed fails with a readable message.
    return std::string("missing");
  };
  ASSERT_EQ(entry("order", "view"), "user refused");

  // The overrides replaced by none: the role's grant shows.
  ASSERT_EQ(call(SaveUserPermissionsHandler, "POST", id, kAdminCaller, "[]").effective_status(), 200);
  EXPECT_EQ(entry("order", "view"), "role allowed");
  // A grant of the role in the user's department.
  ASSERT_EQ(call(RoleDepartmentPermissionHandler::Save, "POST", "", kAdminCaller,
                 R"([{"module":"order","action":"update","allowed":true}])",
                 {{"roleId", std::to_string(kLevelRole)}, {"deptCode", "IDT_E1"}})
                .effective_status(),
            200);
  // No level had a row for this pair before, so the answer can only come from the grant just
  // saved. It counts because the user is active in IDT_E1.
  EXPECT_EQ(entry("order", "update"), "role_department allowed");
  // The role's own grant withdrawn.
  ASSERT_EQ(call(SaveRolePermissionMatrix, "POST", std::to_string(kLevelRole), kAdminCaller,
                 R"([{"module":"customer","action":"view","allowed":false}])")
                .effective_status(),
            200);
  // With the overrides gone and no department row for this pair, the role's row alone decides, and
  // it now denies.
  EXPECT_EQ(entry("customer", "view"), "role refused");
  // The user no longer works in the department: its grants stop counting.
  pool().query("UPDATE dfusr_dprt SET is_active = false WHERE dfusr_id = 1901101");
  // The department grant saved above was the only row for this pair, so nothing decides any more.
  EXPECT_EQ(entry("order", "update"), "none refused");
  // The grant in IDT_E1 had outweighed the role's denial. With no active department left, that
  // denial is what remains.
  EXPECT_EQ(entry("finance", "view"), "role refused");
  // The user's roles taken away: nothing is left but refusals by default.
  ASSERT_EQ(call(users::UpdateUserRolesHandler, "POST", id, kAdminCaller, R"({"codes":[]})").effective_status(), 200);
  // The role still grants this pair, but the user no longer holds the role, so its rows do not
  // apply.
  EXPECT_EQ(entry("order", "view"), "none refused");
}

TEST_F(UserEffectivePermissions, Answers) {
  auto res = read(kInDepts);
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  // Matched as text, which fixes the order of the fields as well as their values.
  EXPECT_NE(res.body.find(R"({"module":"order","action":"view","allowed":false,"level":"user"})"), std::string::npos)
      << res.body;

  // Each refusal has its own status: an id that is not a positive number is a bad request, a
  // well-formed id without a user is not found, and missing claims are refused even for a user who
  // exists.
  struct Case {
    std::string name, id;
    std::shared_ptr<const auth::Claims> who;
    int status;
    std::string body;
  } cases[] = {
      {"id abc", "abc", kAdminCaller, 400, "invalid id\n"},
      {"id 0", "0", kAdminCaller, 400, "invalid id\n"},
      {"id -4", "-4", kAdminCaller, 400, "invalid id\n"},
      {"no such user", std::to_string(kNobody), kAdminCaller, 404, "user not found\n"},
      {"without claims", std::to_string(kInDepts), nullptr, 401, "unauthorized\n"},
  };
  for (const auto& c : cases) {
    // The caller is passed explicitly, since leaving it out would fall back to the administrator
    // and the case without claims would test nothing.
    auto r = call(GetUserEffectivePermissionsHandler, "GET", c.id, c.who);
    EXPECT_EQ(r.effective_status(), c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
  }
}

}  // namespace
}  // namespace korvel::authz
