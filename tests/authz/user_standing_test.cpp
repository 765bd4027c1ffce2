// The route guard decides with the caller's account as it stands, not as
// the access token described it at login.
#include "authz/piyasa_cache.h"
#include "authz/route_decision_cache.h"
#include "authz/route_guard.h"
#include "authz/user_state.h"

#include "auth/claims.h"
#include "db/pg.h"
#include "support/seated_user.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::authz {
namespace {

constexpr int64_t kUser = 900951;
constexpr int64_t kRoleA = 900953;  // the token's; above B, so "first held" would be B
constexpr int64_t kRoleB = 900952;
const std::string kWork = "/api/idt-standing/{id}";
const std::string kChange = "/api/password/change";
const std::string kOwnPermissions = "/api/permissions/effective";

class UserStanding : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    clear();
    // Both roles may do everything here, so only the standing decides.
    for (auto [path, method, module, action] :
         {std::tuple{kWork, "GET", "idt_standing", "view"}, std::tuple{kChange, "POST", "system", "update"},
          std::tuple{kOwnPermissions, "GET", "system", "view"}}) {
      pool().query("INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES ($1, $2, $3, $4) "
                   "ON CONFLICT (path, method) DO NOTHING",
                   {db::Param::str(path), db::Param::str(method), db::Param::str(module), db::Param::str(action)});
      for (int64_t role : {kRoleA, kRoleB})
        pool().query("INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) "
                     "SELECT $1, module_code, action, true FROM mk_sys_routes WHERE path = $2 AND method = $3",
                     {db::Param::i64(role), db::Param::str(path), db::Param::str(method)});
    }
  }
  void TearDown() override {
    if (testing::app_db()) clear();
  }
  void clear() {
    pool().query("DELETE FROM mk_sys_routes WHERE path = $1", {db::Param::str(kWork)});
    pool().query("DELETE FROM mk_sys_role_permissions WHERE role_id IN ($1, $2)",
                 {db::Param::i64(kRoleA), db::Param::i64(kRoleB)});
    testing::UnseatUser(pool(), kUser);
  }
  db::PgPool& pool() { return *testing::app_db(); }

  struct Outcome {
    int status;
    std::string body;
    std::shared_ptr<const auth::Claims> seen;  // what the handler was given
  };
  // The token of a sales user in role A, department IDT_S1, who needed no
  // password change at login.
  Outcome run(const std::string& method, const std::string& tmpl) {
    auto token = std::make_shared<auth::Claims>();
    token->ID = kUser;
    token->RoleID = kRoleA;
    token->RoleCode = "idt_role_900953";
    token->DepartmentCodes = std::vector<std::string>{"IDT_S1"};
    std::shared_ptr<const auth::Claims> seen;
    // Fresh caches: every call reads the standing as a first request does.
    auto guard = AuthzGuardByRoute(testing::app_db(), std::make_shared<PiyasaCache>(),
                                   std::make_shared<RouteDecisionCache>(), std::make_shared<UserStandingCache>(),
                                   [&](http::Request& r, http::Response& s) {
                                     seen = r.ctx.claims;
                                     s.status = 200;
                                   });
    auto req = http::make_request(method, "/api/x");
    req.ctx.route_template = tmpl;
    req.ctx.claims = token;
    http::Response res;
    guard(req, res);
    return {res.effective_status(), res.body, seen};
  }
};

TEST_F(UserStanding, TheAccountAsItStandsDecides) {
  struct Case {
    std::string name;
    std::vector<int64_t> roles;  // held now, the first one seated through SeatUser
    std::vector<std::string> departments;
    bool active;
    int status;
    std::string body;
    int64_t role_seen;
  } cases[] = {
      {"unchanged", {kRoleA}, {"IDT_S1"}, true, 200, "", kRoleA},
      {"the token's role kept among several", {kRoleB, kRoleA}, {"IDT_S1"}, true, 200, "", kRoleA},
      {"a role taken away and another given", {kRoleB}, {"IDT_S1"}, true, 200, "", kRoleB},
      {"no role left", {}, {"IDT_S1"}, true, 403, "forbidden\n", 0},
      {"moved to other departments", {kRoleA}, {"IDT_S2", "IDT_S3"}, true, 200, "", kRoleA},
      {"deactivated", {kRoleA}, {"IDT_S1"}, false, 401, "unauthorized\n", 0},
  };
  for (const auto& c : cases) {
    testing::SeatUser(pool(), {kUser, c.roles.empty() ? 0 : c.roles[0], "", c.departments, c.active});
    for (size_t i = 1; i < c.roles.size(); ++i)
      pool().query("INSERT INTO dfrole_usr (dfusr_id, dfrole_id) VALUES ($1, $2)",
                   {db::Param::i64(kUser), db::Param::i64(c.roles[i])});
    auto out = run("GET", kWork);
    EXPECT_EQ(out.status, c.status) << c.name;
    EXPECT_EQ(out.body, c.body) << c.name;
    if (c.status != 200) continue;
    ASSERT_TRUE(out.seen) << c.name;
    EXPECT_EQ(out.seen->RoleID, c.role_seen) << c.name;
    EXPECT_EQ(out.seen->RoleCode, "idt_role_" + std::to_string(c.role_seen)) << c.name;
    EXPECT_EQ(out.seen->DepartmentCodes, c.departments) << c.name;
  }

  testing::UnseatUser(pool(), kUser);
  auto gone = run("GET", kWork);
  EXPECT_EQ(gone.status, 401) << "a token of a user who no longer exists";
}

// A standing that cannot be read refuses as a chain that cannot be read
// does, not as an ended session: the database may be back in a moment.
TEST_F(UserStanding, AStandingThatCannotBeReadIsRefusedNotEnded) {
  testing::SeatUser(pool(), {kUser, kRoleA, "", {"IDT_S1"}});
  pool().query("ALTER TABLE dfusr_dprt RENAME COLUMN is_active TO idt_is_active");
  auto out = run("GET", kWork);
  pool().query("ALTER TABLE dfusr_dprt RENAME COLUMN idt_is_active TO is_active");
  EXPECT_EQ(out.status, 403);
  EXPECT_EQ(out.body, "forbidden\n");
  EXPECT_EQ(run("GET", kWork).status, 200) << "nothing of the failure is kept";
}

TEST_F(UserStanding, APasswordToChangeLeavesOnlyTheChangeAndTheOwnPermissions) {
  testing::SeatUser(pool(), {kUser, kRoleA, "", {"IDT_S1"}, true, /*force_password_change=*/true});
  struct Case {
    std::string method, tmpl;
    int status;
    std::string body;
  } cases[] = {
      {"GET", kWork, 403, "Parola değişikliği gerekli\n"},
      {"POST", kChange, 200, ""},
      {"GET", kOwnPermissions, 200, ""},
  };
  for (const auto& c : cases) {
    auto out = run(c.method, c.tmpl);
    EXPECT_EQ(out.status, c.status) << c.method << " " << c.tmpl;
    EXPECT_EQ(out.body, c.body) << c.method << " " << c.tmpl;
    if (out.seen) EXPECT_TRUE(out.seen->ForcePasswordChange);
  }

  // Once changed, the very token held during the change works on.
  testing::SeatUser(pool(), {kUser, kRoleA, "", {"IDT_S1"}, true, false});
  EXPECT_EQ(run("GET", kWork).status, 200);
}

}  // namespace
}  // namespace korvel::authz
