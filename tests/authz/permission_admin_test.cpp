/*
 * Drives the handlers that read and save permissions for roles, users and role departments, then
 * checks three things: the reply, the rows in the database and the activity log. The fixture
 * creates two roles, collects log entries through an observer and puts the administrator role back
 * afterwards, since some tests edit it. Saving differs by kind: role grants merge into what is
 * stored, while user overrides replace the whole set. The seeding of the administrator's
 * department grants is tested last.
 */
#include "authz/permission_admin_handlers.h"
#include "authz/permission_repository.h"
#include "authz/role_department_permission_handlers.h"
#include "authz/role_department_permissions.h"

#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "base/json_reader.h"
#include "db/pg.h"
#include "support/capture_log.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace korvel::authz {
namespace {

constexpr int64_t kRole = 900701;         // a role of this test
constexpr int64_t kUserAdminRole = 900702;  // holds user:update, is not the administrator role
// No user row has this id, so the log entry for it carries an empty target name.
constexpr int64_t kTarget = 900801;       // a user id with overrides only

void clear_fixture(db::PgPool& pool) {
  // Role 0 is cleared as well because one test tries to save for it, and a row written by mistake
  // would spoil later runs.
  pool.query("DELETE FROM mk_sys_role_permissions WHERE role_id IN (0, 900701, 900702)");
  pool.query("DELETE FROM mk_sys_role_department_permissions WHERE role_id IN (0, 900701, 900702)");
  // Besides kTarget, two existing users receive overrides in the administrator test; these must
  // not outlive it.
  pool.query("DELETE FROM mk_sys_user_permissions WHERE user_id IN (900801, 1000000, 1000001)");
  pool.query("DELETE FROM dfrole WHERE id IN (900701, 900702)");
}

std::shared_ptr<auth::Claims> caller(int64_t id, int64_t role, std::string role_code,
                                     std::vector<std::string> depts = {}) {
  auto c = std::make_shared<auth::Claims>();
  c->ID = id;
  c->Username = "caller" + std::to_string(id);
  c->RoleID = role;
  c->RoleCode = std::move(role_code);
  c->DepartmentCodes = std::move(depts);
  return c;
}

// Shared by the tests and the default caller of call(), so a test that needs other claims should
// build its own object.
const auto kAdmin = caller(1000000, 3, "admin", {"BILGI_ISLEM", "YONETIM"});
const auto kUserAdmin = caller(900802, kUserAdminRole, "idt_useradmin");

class PermissionAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    clear_fixture(pool());
    // The role code and title matter later: the code appears in the logged state before a change,
    // the title in the department overview.
    pool().query("INSERT INTO dfrole (id, code, title) VALUES (900701, 'idt_role', 'IDT Rol'), "
                 "(900702, 'idt_useradmin', 'IDT Kullanıcı Yöneticisi')");
    // The observer writes into this fixture object, so it must be removed before the object goes
    // away.
    testing::activity()->SetObserverForTests([this](const auditlog::ActivityLog& e) { entries.push_back(e); });
  }
  void TearDown() override {
    // Comes before the database check, because the observer must go even when the test was
    // skipped.
    testing::activity()->SetObserverForTests(nullptr);
    if (!testing::app_db()) return;
    clear_fixture(pool());
    // Undoes the test that denies user:update to role 3. It sets all of that role's grants to
    // true, so it relies on none being denied to begin with.
    pool().query("UPDATE mk_sys_role_permissions SET allowed = true WHERE role_id = 3");
    // The seed test renames this role, and the handlers and the seed depend on its code.
    pool().query("UPDATE dfrole SET code = 'admin' WHERE id = 3");
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // Runs a handler without routing: path variables are passed in by name, and the caller is the
  // administrator unless who says otherwise. Passing nullptr sends the request without claims.
  http::Response call(RouteHandler handler, const std::string& method, std::vector<std::pair<std::string, std::string>> vars,
                      const std::string& body = "", std::shared_ptr<const auth::Claims> who = kAdmin,
                      const std::string& query = "") {
    auto req = http::make_request(method, "/api/x" + query, body);
    req.ctx.claims = std::move(who);
    req.ctx.path_vars = std::move(vars);
    http::Response res;
    testing::handle(handler, testing::deps(), req, res);
    return res;
  }
  // Expects a query with one integer in its first row; at(0) throws if there is no row.
  int64_t count(const std::string& sql) { return pool().query(sql).rows.at(0).int64(0); }

  std::vector<auditlog::ActivityLog> entries;
};

TEST_F(PermissionAdmin, EveryEndpointNeedsTheCallersClaims) {
  RouteHandler handlers[] = {GetRolePermissionMatrix,  SaveRolePermissionMatrix,
                             GetUserPermissionsHandler, SaveUserPermissionsHandler,
                             RoleDepartmentPermissionHandler::List, RoleDepartmentPermissionHandler::Get,
                             RoleDepartmentPermissionHandler::Save};
  for (auto h : handlers) {
    // The variables cover the names used by all seven handlers, and the body is a valid empty
    // save, so nothing but the missing claims is left to refuse.
    auto res = call(h, "POST", {{"id", "5"}, {"roleId", "5"}, {"deptCode", "D"}}, "[]", nullptr);
    EXPECT_EQ(res.effective_status(), 401);
    EXPECT_EQ(res.body, "unauthorized\n");
  }
}

TEST_F(PermissionAdmin, RoleGrantsMergeAndLogOnlyChanges) {
  const std::string role = std::to_string(kRole);
  auto res = call(GetRolePermissionMatrix, "GET", {{"id", role}});
  // A role without rows reads as null, while a user without overrides reads as an empty array
  // further down.
  EXPECT_EQ(res.body, "null\n");
  EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8");

  // A pair without a row saved as denied: a denying row, no change.
  res = call(SaveRolePermissionMatrix, "POST", {{"id", role}}, R"([{"module":"idt_m","action":"view","allowed":false}])");
  EXPECT_EQ(res.body, "{\"success\":true}\n");
  // The denial is stored although a missing row already means denied.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_role_permissions WHERE role_id = 900701 AND NOT allowed"), 1);
  EXPECT_TRUE(entries.empty());

  // An empty module is written like any other row; the changes are logged.
  res = call(SaveRolePermissionMatrix, "POST", {{"id", role}},
             R"([{"module":"idt_m","action":"view","allowed":true},{"module":"","action":"x","allowed":true},)"
             R"({"role_id":5,"module":"idt_m","action":"edit","allowed":false}])");
  EXPECT_EQ(res.effective_status(), 200);
  // The view row is updated in place and the other two are added, which makes three. The role_id 5
  // in the body does not redirect its row: it counts under the role from the path.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_role_permissions WHERE role_id = 900701"), 3);
  // One save makes one entry, however many pairs changed. The edit pair is missing from its
  // changes, because it went from no row to a denial.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].ActionType, "role_permission_change");
  EXPECT_EQ(entries[0].ActionCategory, "role_permission");
  EXPECT_EQ(entries[0].ActionTarget, "/api/roles/900701/permissions");
  EXPECT_EQ(entries[0].Description, "role permission matrix updated");
  EXPECT_EQ(entries[0].DfUsrID, 1000000);
  // The state before lists just the row that existed. Its module_code is an empty string, while
  // module holds the code.
  EXPECT_EQ(*entries[0].ChangeBefore,
            R"({"permissions":[{"role_id":900701,"role_code":"idt_role","module":"idt_m","module_code":"",)"
            R"("action":"view","allowed":false,"source":"role"}]})");
  // Compared as text, so the order of keys inside each change matters as well as the values.
  EXPECT_EQ(*entries[0].ChangeAfter,
            R"({"changes":[{"action":"view","after":true,"before":false,"module":"idt_m"},)"
            R"({"action":"x","after":true,"before":false,"module":""}]})");

  // The same values again: rows rewritten, nothing logged.
  entries.clear();
  res = call(SaveRolePermissionMatrix, "POST", {{"id", role}}, R"([{"module":"idt_m","action":"view","allowed":true}])");
  EXPECT_EQ(res.effective_status(), 200);
  EXPECT_TRUE(entries.empty());
  // Merging an empty array touches nothing: the three rows are still there below. For user
  // overrides the same body deletes the set.
  res = call(SaveRolePermissionMatrix, "POST", {{"id", role}}, "[]");
  EXPECT_EQ(res.effective_status(), 200);

  res = call(GetRolePermissionMatrix, "GET", {{"id", role}});
  auto rows = json::parse(res.body);
  ASSERT_EQ(rows.as_array().size(), 3u);
  // The reply leaves out role_id, although the logged state above includes it.
  EXPECT_FALSE(rows.as_array()[0].as_object().contains("role_id"));
  EXPECT_EQ(rows.as_array()[0].as_object().at("source").as_string(), "role");
}

TEST_F(PermissionAdmin, RoleGrantsRefuseBadIdsAndBodiesWithoutWriting) {
  // The ids fail before the body matters, since the bodies sent with them are valid. A role_id in
  // the body has no effect on where a row goes, yet its type is still checked.
  struct Case {
    std::string name;
    RouteHandler handler;
    std::string id, body;
    int status;
    std::string message;
  } cases[] = {
      {"read of role abc", GetRolePermissionMatrix, "abc", "", 400, "invalid id\n"},
      {"save for role abc", SaveRolePermissionMatrix, "abc", R"([{"module":"user","action":"view","allowed":true}])",
       400, "invalid id\n"},
      {"save for role 0", SaveRolePermissionMatrix, "0", R"([{"module":"user","action":"view","allowed":true}])", 400,
       "invalid id\n"},
      {"object instead of array", SaveRolePermissionMatrix, "900701", R"({"module":"user"})", 400, "bad payload\n"},
      {"flag as text", SaveRolePermissionMatrix, "900701", R"([{"module":"user","allowed":"yes"}])", 400,
       "bad payload\n"},
      {"role id as text", SaveRolePermissionMatrix, "900701", R"([{"role_id":"abc","module":"user"}])", 400,
       "bad payload\n"},
      {"not JSON", SaveRolePermissionMatrix, "900701", "[{", 400, "bad payload\n"},
  };
  for (const auto& c : cases) {
    // Reads and saves share the table, so the method is chosen by comparing the handler.
    auto res = call(c.handler, c.handler == GetRolePermissionMatrix ? "GET" : "POST", {{"id", c.id}}, c.body);
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    EXPECT_EQ(res.body, c.message) << c.name;
  }
  // Role 0 is counted too, to show that the refused save for it left no row.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_role_permissions WHERE role_id IN (0, 900701)"), 0);
  EXPECT_TRUE(entries.empty());
}

TEST_F(PermissionAdmin, AdministratorRemovingUserUpdateFromTheirOwnRole) {
  // Role 3 is the caller's own role: the save is accepted even though it takes a right from the
  // caller.
  auto res = call(SaveRolePermissionMatrix, "POST", {{"id", "3"}},
                  R"([{"module":"user","action":"update","allowed":false}])");
  ASSERT_EQ(res.effective_status(), 200);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(*entries[0].ChangeAfter, R"({"changes":[{"action":"update","after":false,"before":true,"module":"user"}]})");
  // The start-up seed's department grants still let the administrator in
  // from the departments; without a department the role grant now denies.
  PermissionRepository chain(pool());
  EXPECT_TRUE(chain.ResolvePermissionChain(1000000, 3, {"BILGI_ISLEM"}, "user", "update"));
  // With no department there is no department grant to ask, so the role row just saved decides.
  EXPECT_FALSE(chain.ResolvePermissionChain(1000000, 3, {}, "user", "update"));
}

TEST_F(PermissionAdmin, UserOverridesReplaceTheWholeSet) {
  const std::string target = std::to_string(kTarget);
  // Zero, negative and empty ids are refused like text, for reading and for saving.
  for (std::string id : {"abc", "0", "-4", ""}) {
    EXPECT_EQ(call(GetUserPermissionsHandler, "GET", {{"id", id}}).body, "invalid id\n") << id;
    EXPECT_EQ(call(SaveUserPermissionsHandler, "POST", {{"id", id}}, "[]").body, "invalid id\n") << id;
  }
  auto res = call(GetUserPermissionsHandler, "GET", {{"id", target}});
  EXPECT_EQ(res.body, "[]\n");
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json");

  res = call(SaveUserPermissionsHandler, "POST", {{"id", target}},
             R"([{"module":"order","action":"view","allowed":false},{"module":"order","action":"export","allowed":true}])");
  EXPECT_EQ(res.body, "{\"success\":true}\n");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].ActionType, "user_permission_change");
  EXPECT_EQ(entries[0].ActionCategory, "permission");
  // The target is recorded by id, which works even though no user row exists.
  EXPECT_EQ(entries[0].TargetDfUsrID, kTarget);
  EXPECT_EQ(entries[0].TargetUsername, "");  // no user row of that id
  EXPECT_EQ(*entries[0].ChangeBefore, R"({"permissions":[]})");
  // false before and false after is no change
  EXPECT_EQ(*entries[0].ChangeAfter, R"({"changes":[{"action":"export","after":true,"before":false,"module":"order"}]})");

  // A pair sent twice is refused by the table's key: nothing of the save stays.
  entries.clear();
  res = call(SaveUserPermissionsHandler, "POST", {{"id", target}},
             R"([{"module":"finance","action":"view","allowed":true},{"module":"finance","action":"view","allowed":false}])");
  EXPECT_EQ(res.effective_status(), 500);
  EXPECT_EQ(res.body, "db error\n");
  EXPECT_TRUE(entries.empty());
  // The two rows of the previous save are still there. Replacing removes the old set before the
  // new one goes in, so the failed insert must take the removal back with it.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_user_permissions WHERE user_id = 900801"), 2);

  // An empty array removes every override and logs nothing.
  res = call(SaveUserPermissionsHandler, "POST", {{"id", target}}, "[]");
  EXPECT_EQ(res.effective_status(), 200);
  EXPECT_TRUE(entries.empty());
  // This is where replacing differs from merging: an empty body clears the set.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_user_permissions WHERE user_id = 900801"), 0);
}

TEST_F(PermissionAdmin, OnlyAnAdministratorChangesAnAdministratorsOverrides) {
  const std::string deny = R"([{"module":"user","action":"update","allowed":false}])";
  // Has to exist before the call, or the refusal line would not be captured.
  testing::CaptureLog log;
  auto res = call(SaveUserPermissionsHandler, "POST", {{"id", "1000000"}}, deny, kUserAdmin);
  EXPECT_EQ(res.effective_status(), 403);
  EXPECT_EQ(res.body, "forbidden\n");
  EXPECT_TRUE(log.has_err("⛔ user permissions: user=900802 may not change overrides of administrator 1000000"));
  // The refusal must come before the old set is replaced; neither a row nor a log entry may
  // result.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_user_permissions WHERE user_id = 1000000"), 0);
  EXPECT_TRUE(entries.empty());

  // The same caller may change the overrides of a user who is not one.
  res = call(SaveUserPermissionsHandler, "POST", {{"id", "1000001"}},
             R"([{"module":"user","action":"view","allowed":true}])", kUserAdmin);
  EXPECT_EQ(res.effective_status(), 200);
  ASSERT_EQ(entries.size(), 1u);
  // The name comes from the target's user row, which exists for this id.
  EXPECT_EQ(entries[0].TargetUsername, "ayse.demir");
  // An administrator may change an administrator's.
  res = call(SaveUserPermissionsHandler, "POST", {{"id", "1000000"}}, deny, kAdmin);
  // Same target and same body as the refused call, so the caller's role makes the difference.
  EXPECT_EQ(res.effective_status(), 200);
}

TEST_F(PermissionAdmin, RoleDepartmentGrants) {
  auto get = [&](std::string role, std::string dept) {
    return call(RoleDepartmentPermissionHandler::Get, "GET", {{"roleId", role}, {"deptCode", dept}});
  };
  EXPECT_EQ(get("abc", "IDT_DQ").body, "invalid roleId\n");
  // Role 0 is refused like text, although it parses as a number.
  EXPECT_EQ(get("0", "IDT_DQ").body, "invalid roleId\n");
  EXPECT_EQ(get("900701", "").body, "invalid deptCode\n");
  EXPECT_EQ(get("900701", "IDT_DQ").body, "null\n");

  // The role and department come from the path; an empty module is skipped.
  testing::CaptureLog log;
  auto res = call(RoleDepartmentPermissionHandler::Save, "POST", {{"roleId", "900701"}, {"deptCode", "IDT_DQ"}},
                  R"([{"role_id":1,"department_code":"SATIS","module":"Order","action":"View","allowed":true},)"
                  R"({"module":"","action":"x","allowed":true},{"module":"order","action":"view","allowed":false}])");
  EXPECT_EQ(res.body, "{\"success\":true}\n");
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_TRUE(log.has_err("⚠️ SKIP EMPTY MODULE role=900701 dept=IDT_DQ action=x"));
  // Two rows, not one: Order/View and order/view are stored as different keys, with their spelling
  // kept. The empty module is skipped here, whereas the role matrix stores it.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_role_department_permissions WHERE role_id = 900701 "
                  "AND department_code = 'IDT_DQ'"),
            2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].ActionType, "role_department_permission_change");
  // The target path is built from the ids in the URL, so the role 1 and SATIS given in the body
  // have no effect.
  EXPECT_EQ(entries[0].ActionTarget, "/api/roles/900701/departments/IDT_DQ/permissions");
  EXPECT_EQ(*entries[0].ChangeBefore, R"({"permissions":[]})");

  // Reading returns both spellings separately, each with its own flag; they are folded together in
  // the overview alone.
  EXPECT_EQ(get("900701", "IDT_DQ").body,
            R"([{"role_id":900701,"department_code":"IDT_DQ","module":"Order","action":"View","allowed":true,)"
            R"("source":"role_department"},{"role_id":900701,"department_code":"IDT_DQ","module":"order",)"
            R"("action":"view","allowed":false,"source":"role_department"}])"
            "\n");

  EXPECT_EQ(call(RoleDepartmentPermissionHandler::Save, "POST", {{"roleId", "900701"}, {"deptCode", "IDT_DQ"}}, "{}")
                .body,
            "bad payload\n");

  // The overview filtered by the department code: this pair only, its
  // flags folded to lower case (a grant in either spelling wins).
  res = call(RoleDepartmentPermissionHandler::List, "GET", {}, "", kAdmin, "?search=%20idt_dq%20");
  // The search text decodes to idt_dq with a blank on each side, so finding IDT_DQ needs both
  // trimming and a comparison that ignores case.
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  auto doc = json::parse(res.body);
  const auto& o = doc.as_object();
  EXPECT_FALSE(o.at("modules").as_array().empty());
  EXPECT_FALSE(o.at("module_actions").as_array().empty());
  ASSERT_EQ(o.at("rows").as_array().size(), 1u) << res.body;
  // Order|View is true and order|view is false. Both fold to order|view, and the grant wins, so
  // the flag is true.
  EXPECT_EQ(boost::json::serialize(o.at("rows").as_array()[0]),
            R"({"role_id":900701,"role_title":"IDT Rol","department_code":"IDT_DQ","department_title":"IDT_DQ",)"
            R"("module_flags":{"order|view":true}})");
  // Looking keys up in the parsed document would not show their order, so the raw text is
  // searched. The closing quote keeps the first search from matching module_actions.
  EXPECT_LT(res.body.find("\"modules\""), res.body.find("\"module_actions\""));
}

TEST_F(PermissionAdmin, SeedGivesTheAdministratorEveryDepartmentAndKeepsDenials) {
  // Prepares two situations for the seed: a missing FINANS grant, which it must add, and a SATIS
  // grant turned into a denial, which it must leave alone.
  pool().query("DELETE FROM mk_sys_role_department_permissions WHERE role_id = 3 AND department_code = 'FINANS' "
               "AND module_code = 'order' AND action = 'view'");
  pool().query("UPDATE mk_sys_role_department_permissions SET allowed = false WHERE role_id = 3 "
               "AND department_code = 'SATIS' AND module_code = 'order' AND action = 'view'");
  SeedAdminRoleDepartments(pool());
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_role_department_permissions WHERE role_id = 3 AND allowed "
                  "AND department_code = 'FINANS' AND module_code = 'order' AND action = 'view'"),
            1);
  // Exactly one denial may remain, the one set above. A count of 0 would mean that the seed
  // overwrote it.
  EXPECT_EQ(count("SELECT count(*) FROM mk_sys_role_department_permissions WHERE role_id = 3 AND NOT allowed"), 1);
  // Pairs each registered module and action with each department and counts the combinations
  // without a row for role 3. A denial counts as a row here, so the SATIS one does not show up as
  // a gap.
  EXPECT_EQ(count("SELECT count(*) FROM (SELECT DISTINCT module_code, action FROM mk_sys_routes) r CROSS JOIN mk_dprt d "
                  "WHERE NOT EXISTS (SELECT 1 FROM mk_sys_role_department_permissions p WHERE p.role_id = 3 "
                  "AND p.department_code = d.code AND p.module_code = r.module_code AND p.action = r.action)"),
            0);
  // TearDown restores the role's own grants but not its department grants, so the denial is undone
  // here.
  pool().query("UPDATE mk_sys_role_department_permissions SET allowed = true WHERE role_id = 3");

  // With the code changed no administrator role can be found, and the seed must throw instead of
  // finishing without effect. TearDown puts the code back.
  pool().query("UPDATE dfrole SET code = 'idt_not_admin' WHERE id = 3");
  EXPECT_THROW(SeedAdminRoleDepartments(pool()), db::DbError);
}

}  // namespace
}  // namespace korvel::authz
