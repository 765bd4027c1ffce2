/*
 * Exercises the permission decision against a real database, first at the repository and then
 * through the route guard. Tests write rows at three levels (user, role with department, role) and
 * check both the answer and the log line naming the level that decided. PermissionChain clears the
 * rows around each test; RouteGuard builds on it by also seating a user and registering a route,
 * then sends requests through a freshly built guard. One table of cases feeds both the
 * level-by-level test and the single-statement test, so the two paths are held to the same
 * results.
 */
#include "authz/permission_repository.h"
#include "authz/piyasa_cache.h"
#include "authz/route_decision_cache.h"
#include "authz/route_guard.h"
#include "authz/user_state.h"

#include "auth/claims.h"
#include "db/pg.h"
#include "base/json_writer.h"
#include "support/capture_log.h"
#include "support/seated_user.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::authz {
namespace {

// The log assertions below spell this number out as text, so changing it means changing those
// strings too.
constexpr int64_t kUser = 900881;
constexpr int64_t kRole = 900881;
// The rows from insert, the route row and the direct chain calls all use this module and action
// pair. If they drifted apart, the guard would look up a pair that has no rows and deny.
const std::string kModule = "idt_module";
const std::string kAction = "view";

struct Grant {
  enum Level { User, RoleDept, Role } level;
  std::string dept;  // RoleDept only
  bool allowed;
};

// Deletes by owner id alone, whatever the module, so the idt_a and idt_b rows written by the save
// test go as well.
void clear_rows(db::PgPool& pool) {
  pool.query("DELETE FROM mk_sys_user_permissions WHERE user_id = $1", {db::Param::i64(kUser)});
  pool.query("DELETE FROM mk_sys_role_department_permissions WHERE role_id = $1", {db::Param::i64(kRole)});
  pool.query("DELETE FROM mk_sys_role_permissions WHERE role_id = $1", {db::Param::i64(kRole)});
}

void insert(db::PgPool& pool, const Grant& g) {
  switch (g.level) {
    case Grant::User:
      pool.query("INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES ($1,$2,$3,$4)",
                 {db::Param::i64(kUser), db::Param::str(kModule), db::Param::str(kAction), db::Param::boolean(g.allowed)});
      break;
    case Grant::RoleDept:
      pool.query(
          "INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, allowed) "
          "VALUES ($1,$2,$3,$4,$5)",
          {db::Param::i64(kRole), db::Param::str(g.dept), db::Param::str(kModule), db::Param::str(kAction),
           db::Param::boolean(g.allowed)});
      break;
    case Grant::Role:
      pool.query("INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES ($1,$2,$3,$4)",
                 {db::Param::i64(kRole), db::Param::str(kModule), db::Param::str(kAction), db::Param::boolean(g.allowed)});
      break;
  }
}

class PermissionChain : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip inside the macro ends only this function. GoogleTest still calls TearDown afterwards,
    // which is why TearDown checks for the database before touching the pool.
    KORVEL_REQUIRE_APP_DB();
    clear_rows(pool());
  }
  void TearDown() override {
    if (testing::app_db()) clear_rows(pool());
  }
  db::PgPool& pool() { return *testing::app_db(); }
};

// Rows at the three levels and what the chain decides on them.
struct ChainCase {
  std::string name;
  std::vector<Grant> grants;
  std::vector<std::string> depts;
  // The role asked about, not the one the rows belong to: insert writes under kRole. Asking with
  // 900999 while kRole holds an allowing row therefore finds nothing and ends in a denial.
  int64_t role;
  bool want;
  std::string log;
};

const std::vector<ChainCase>& chain_cases() {
  // The first level with a matching row settles the answer, even when that row is a denial. Within
  // the department level one allowing row is enough: IDT_A=false with IDT_B=true gives true, while
  // IDT_A=false alone gives false and the role's true is not consulted.
  static const std::vector<ChainCase> cases = {
      {"user deny beats role grant in every department",
       {{Grant::User, "", false}, {Grant::RoleDept, "IDT_A", true}, {Grant::Role, "", true}},
       {"IDT_A"}, kRole, false, "  ↳ USER OVERRIDE = false"},
      {"user allow without any grant", {{Grant::User, "", true}}, {}, kRole, true, "  ↳ USER OVERRIDE = true"},
      {"a grant in any department wins",
       {{Grant::RoleDept, "IDT_A", false}, {Grant::RoleDept, "IDT_B", true}},
       {"IDT_A", "IDT_B"}, kRole, true, "  ↳ ROLE+DEPT OVERRIDE = true"},
      {"department denial beats role grant",
       {{Grant::RoleDept, "IDT_A", false}, {Grant::Role, "", true}},
       {"IDT_A"}, kRole, false, "  ↳ ROLE+DEPT OVERRIDE = false"},
      {"department of another user's set is ignored",
       {{Grant::RoleDept, "IDT_C", true}, {Grant::Role, "", false}},
       {"IDT_A"}, kRole, false, "  ↳ ROLE DEFAULT = false"},
      {"no departments skip level two",
       {{Grant::RoleDept, "IDT_A", false}, {Grant::Role, "", true}},
       {}, kRole, true, "  ↳ ROLE DEFAULT = true"},
      {"no rule denies", {}, {"IDT_A"}, kRole, false, "  ↳ NO RULE → DENY"},
      {"unknown role has no grants", {{Grant::Role, "", true}}, {}, 900999, false, "  ↳ NO RULE → DENY"},
  };
  return cases;
}

TEST_F(PermissionChain, DecidesByFirstLevelWithARow) {
  for (const auto& c : chain_cases()) {
    // Cases share one user and role, so a leftover user denial from the first case would outrank
    // the department and role rows of later ones.
    clear_rows(pool());
    for (const auto& g : c.grants) insert(pool(), g);
    // Opened after the inserts and anew for each case, so a line from an earlier decision cannot
    // satisfy this case's check.
    testing::CaptureLog log;
    bool got = PermissionRepository(pool()).ResolvePermissionChain(kUser, c.role, c.depts, kModule, kAction);
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_TRUE(log.has_err(c.log)) << c.name;
    // The text stops at "role=" because the role differs between cases.
    EXPECT_TRUE(log.has_err("🔐 PERM CHECK user=900881 role=")) << c.name;
  }
}

TEST_F(PermissionChain, SaveReplacesOverridesAtomically) {
  PermissionRepository repo(pool());
  // Four entries leave two rows: the blank and the empty module are dropped, while idt_b with an
  // empty action is kept. Only the module decides whether an entry is skipped.
  repo.SaveUserOverrides(kUser, {{"idt_a", "view", true}, {"  ", "view", true}, {"", "x", false}, {"idt_b", "", false}});
  auto rows = repo.GetUserOverridesByUserID(kUser);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Module, "idt_a");
  EXPECT_EQ(rows[1].Module, "idt_b");
  EXPECT_EQ(rows[1].Action, "");
  EXPECT_EQ(rows[0].Source, "user");

  // A duplicate pair fails the third insert: nothing of this save remains.
  EXPECT_THROW(repo.SaveUserOverrides(kUser, {{"idt_c", "view", true}, {"idt_d", "view", true}, {"idt_c", "view", false}}),
               db::DbError);
  EXPECT_EQ(repo.GetUserOverridesByUserID(kUser).size(), 2u);

  // An empty set is a valid save that removes the user's overrides, not a request to leave them
  // alone.
  repo.SaveUserOverrides(kUser, {});
  EXPECT_TRUE(repo.GetUserOverridesByUserID(kUser).empty());
}

TEST_F(PermissionChain, SkipsBlankModulesWithOneLogLineEach) {
  testing::CaptureLog log;
  // The two entries differ in action, so each skip line can be matched to its own entry. With
  // nothing left to insert, the save still runs to its closing log line.
  PermissionRepository(pool()).SaveUserOverrides(kUser, {{" ", "a1", true}, {"", "a2", true}});
  EXPECT_TRUE(log.has_err("⚠️ SKIP EMPTY MODULE user=900881 action=a1"));
  EXPECT_TRUE(log.has_err("⚠️ SKIP EMPTY MODULE user=900881 action=a2"));
  EXPECT_TRUE(log.has_err("✅ REPO SaveUserOverrides DONE"));
}

TEST_F(PermissionChain, MatrixRowsAndTheirJson) {
  PermissionRepository repo(pool());
  EXPECT_TRUE(repo.GetPermissionMatrixForRoles({}).empty());
  // Role 3 is not created here; the test relies on the database already holding permission rows
  // for it under the code admin.
  auto rows = repo.GetPermissionMatrixForRoles({3});
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].RoleCode, "admin");

  json::Writer w;
  w.begin_array();
  // Zero ids and an empty role code are left out of the JSON, so the first row has no user_id and
  // the second neither role_id nor role_code. An empty module_code is still written.
  WritePermissionMatrixRow(w, {3, "admin", 0, "user", "", "view", true, "role"});
  WritePermissionMatrixRow(w, {0, "", 7, "order", "", "insert", false, "user"});
  w.end_array();
  EXPECT_EQ(w.text(),
            R"([{"role_id":3,"role_code":"admin","module":"user","module_code":"","action":"view","allowed":true,"source":"role"},)"
            R"({"user_id":7,"module":"order","module_code":"","action":"insert","allowed":false,"source":"user"}])");
}

// ---------------------------------------------------------------------------
// Route guard

const std::string kTemplate = "/api/idt-guard/{id}";

class RouteGuard : public PermissionChain {
 protected:
  void SetUp() override {
    PermissionChain::SetUp();
    // The base SetUp returns normally after a skip, so without this check the next line would
    // dereference a null pool.
    if (IsSkipped()) return;
    testing::SeatUser(pool(), {kUser, kRole, "", {"IDT_A"}});
    // The upsert lets a route row left by an interrupted run be pointed back at the expected
    // module and action instead of failing the setup.
    pool().query(
        "INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES ($1, 'GET', $2, $3) "
        "ON CONFLICT (path, method) DO UPDATE SET module_code = EXCLUDED.module_code, action = EXCLUDED.action",
        {db::Param::str(kTemplate), db::Param::str(kModule), db::Param::str(kAction)});
  }
  void TearDown() override {
    if (testing::app_db()) {
      pool().query("DELETE FROM mk_sys_routes WHERE path = $1", {db::Param::str(kTemplate)});
      testing::UnseatUser(pool(), kUser);
    }
    PermissionChain::TearDown();
  }

  // What the caller got back, plus a copy of the request as the handler saw it. When reached is
  // false, req is just a default request.
  struct Outcome {
    int status;
    std::string body;
    bool reached;
    http::Request req;
  };
  Outcome run(std::string method, std::string tmpl, std::shared_ptr<const auth::Claims> claims) {
    bool reached = false;
    http::Request seen;
    // Fresh caches per guard: each call reads the tables as a first request does.
    auto guard = AuthzGuardByRoute(testing::app_db(), std::make_shared<PiyasaCache>(),
                                   std::make_shared<RouteDecisionCache>(), std::make_shared<UserStandingCache>(), [&](http::Request& r, http::Response&) {
      reached = true;
      seen = r;
    });
    // The path carries a concrete id while the template is set separately in the context. Route
    // rows are registered under the template, so that is what has to match.
    auto req = http::make_request(method, "/api/idt-guard/7");
    req.ctx.route_template = std::move(tmpl);
    req.ctx.claims = std::move(claims);
    http::Response res;
    guard(req, res);
    return {res.effective_status(), res.body, reached, seen};
  }
  // Claims that agree with the user seated in SetUp. Passing another role code makes the token
  // disagree with the database on purpose.
  std::shared_ptr<const auth::Claims> caller(std::string role_code = "sales") {
    auto c = std::make_shared<auth::Claims>();
    c->ID = kUser;
    c->RoleID = kRole;
    c->RoleCode = std::move(role_code);
    c->DepartmentCodes = std::vector<std::string>{"IDT_A"};
    return c;
  }
};

TEST_F(RouteGuard, Refusals) {
  // Gives the last case a rule to be denied by; the earlier cases are refused before the chain
  // matters. Four of the five share status 403, so the body is what tells the reasons apart.
  insert(pool(), {Grant::Role, "", false});
  struct Case {
    std::string name, method, tmpl;
    bool with_claims;
    int status;
    std::string body;
  } cases[] = {
      {"no claims", "GET", kTemplate, false, 401, "unauthorized\n"},
      {"no route matched", "GET", "", true, 403, "route not resolved\n"},
      {"template and method not registered", "POST", kTemplate, true, 403, "route permission not found\n"},
      {"unknown template", "GET", "/api/idt-guard/{other}", true, 403, "route permission not found\n"},
      {"chain denies", "GET", kTemplate, true, 403, "forbidden\n"},
  };
  for (const auto& c : cases) {
    auto out = run(c.method, c.tmpl, c.with_claims ? caller() : nullptr);
    EXPECT_EQ(out.status, c.status) << c.name;
    EXPECT_EQ(out.body, c.body) << c.name;
    EXPECT_FALSE(out.reached) << c.name;
  }
}

TEST_F(RouteGuard, OptionsPassesWithoutClaims) {
  // No claims and no template: a GET like this would be refused with 401.
  auto out = run("OPTIONS", "", nullptr);
  EXPECT_TRUE(out.reached);
}

TEST_F(RouteGuard, AllowedCallerReachesHandlerWithMarketScope) {
  insert(pool(), {Grant::RoleDept, "IDT_A", true});
  auto out = run("GET", kTemplate, caller());
  ASSERT_TRUE(out.reached);
  EXPECT_TRUE(out.req.ctx.piyasa_codes.has_value());

  // Administrators are decided by the same rows and get no market scope.
  // The role's code as it stands decides, not the token's.
  std::string code = pool().query("SELECT code FROM dfrole WHERE id = $1", {db::Param::i64(kRole)}).rows.at(0).text(0);
  pool().query("UPDATE dfrole SET code = 'ADMIN' WHERE id = $1", {db::Param::i64(kRole)});
  auto admin = run("GET", kTemplate, caller("sales"));
  // Restored before the assertions, because a failing ASSERT leaves the test at once and the role
  // would keep the ADMIN code.
  pool().query("UPDATE dfrole SET code = $2 WHERE id = $1", {db::Param::i64(kRole), db::Param::str(code)});
  ASSERT_TRUE(admin.reached);
  EXPECT_FALSE(admin.req.ctx.piyasa_codes.has_value());
  EXPECT_TRUE(admin.req.ctx.claims->IsAdmin());

  // A revoked grant denies the very next request.
  pool().query("UPDATE mk_sys_role_department_permissions SET allowed = false WHERE role_id = $1",
               {db::Param::i64(kRole)});
  EXPECT_EQ(run("GET", kTemplate, caller()).body, "forbidden\n");
}

TEST_F(RouteGuard, RouteDeletedAtRunTimeRefusesTheNextRequest) {
  insert(pool(), {Grant::Role, "", true});
  // Shows that the route and grant work first, so the later refusal can only come from the deleted
  // row.
  ASSERT_TRUE(run("GET", kTemplate, caller()).reached);
  pool().query("DELETE FROM mk_sys_routes WHERE path = $1", {db::Param::str(kTemplate)});
  // Opened after the allowed request, whose own PERM CHECK line would otherwise break the last
  // expectation. Its absence shows the chain is not consulted for an unregistered route.
  testing::CaptureLog log;
  auto out = run("GET", kTemplate, caller());
  EXPECT_FALSE(out.reached);
  EXPECT_EQ(out.status, 403);
  EXPECT_EQ(out.body, "route permission not found\n");
  EXPECT_TRUE(log.has_err("❌ AUTHZ: route not registered: GET /api/idt-guard/{id}"));
  EXPECT_FALSE(log.has_err("🔐 PERM CHECK"));
}

// The route row and the chain's levels read in one statement decide, and
// log, exactly as the levels read one by one.
TEST_F(RouteGuard, OneStatementDecidesAndLogsAsTheChain) {
  for (const auto& c : chain_cases()) {
    clear_rows(pool());
    for (const auto& g : c.grants) insert(pool(), g);
    PermissionRepository repo(pool());

    testing::CaptureLog chain_log;
    bool chain = repo.ResolvePermissionChain(kUser, c.role, c.depts, kModule, kAction);
    // Copied out now, since a second capture opens while this one is still in scope.
    auto chain_lines = chain_log.err();

    // Covers the read as well as the decision, so the comparison below also fails if
    // ReadRouteWithChain writes an extra error line of its own.
    testing::CaptureLog one_log;
    auto route = repo.ReadRouteWithChain(kTemplate, "GET", kUser, c.role, c.depts);
    ASSERT_TRUE(route.has_value()) << c.name;
    EXPECT_EQ(route->Module, kModule);
    EXPECT_EQ(route->Action, kAction);
    bool one = repo.ResolvePermissionChain(*route, kUser, c.role, c.depts);
    EXPECT_EQ(one, chain) << c.name;
    EXPECT_EQ(one, c.want) << c.name;
    EXPECT_EQ(one_log.err(), chain_lines) << c.name;

    // And through the guard, with the same answers, for a user who holds
    // that role and those departments now.
    testing::SeatUser(pool(), {kUser, c.role, "", c.depts});
    auto who = caller();
    // caller returns claims that are const, so a copy is needed before the role and departments
    // can be set.
    auto claims = std::make_shared<auth::Claims>(*who);
    claims->RoleID = c.role;
    claims->DepartmentCodes = c.depts;
    auto out = run("GET", kTemplate, claims);
    EXPECT_EQ(out.reached, c.want) << c.name;
    if (!c.want) EXPECT_EQ(out.body, "forbidden\n") << c.name;
  }
  // An unregistered method yields no value at all, which keeps a missing route distinct from a
  // route whose chain denies.
  EXPECT_FALSE(PermissionRepository(pool()).ReadRouteWithChain(kTemplate, "POST", kUser, kRole, {}).has_value());
}

}  // namespace
}  // namespace korvel::authz
