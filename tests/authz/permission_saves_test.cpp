// The three permission saves called as feature code, without HTTP: what a
// failed row leaves, what a save reports for its activity entry, and who may
// change an administrator's overrides and the administrator role's grants.
#include "authz/permission_admin.h"
#include "authz/role_department_permissions.h"

#include "auth/claims.h"
#include "base/errors.h"
#include "db/pg.h"
#include "support/capture_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvel::authz {

void PrintTo(const PermissionChange& c, std::ostream* os) {
  *os << c.Module << ":" << c.Action << " " << c.Before << "->" << c.After;
}

namespace {

constexpr int64_t kRole = 900711;
constexpr int64_t kTarget = 900811;  // a user id with overrides only
constexpr int64_t kAdminUser = 1000000;
const std::string kDept = "IDT_DS";
// PostgreSQL refuses text that is not UTF-8: a row that fails on its own.
const std::string kBadModule = "idt_\xff";

auth::Claims caller(int64_t id, std::string role_code) {
  auth::Claims c;
  c.ID = id;
  c.RoleCode = std::move(role_code);
  return c;
}

class PermissionSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    clear();
    // The state before a role save is read with the role's code.
    pool().query("INSERT INTO dfrole (id, code, title) VALUES (900711, 'idt_saves', 'IDT Kayıt')");
  }
  void TearDown() override {
    if (testing::app_db()) clear();
  }
  void clear() {
    pool().query("DELETE FROM mk_sys_role_permissions WHERE role_id = 900711");
    pool().query("DELETE FROM mk_sys_role_department_permissions WHERE role_id = 900711");
    pool().query("DELETE FROM mk_sys_user_permissions WHERE user_id IN (900811, 1000000, 1000001)");
    pool().query("DELETE FROM dfrole WHERE id = 900711");
    pool().query("DELETE FROM mk_sys_role_permissions WHERE module_code = 'idt_fence'");
    pool().query("DELETE FROM mk_sys_role_department_permissions WHERE module_code = 'idt_fence'");
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // Every row of one table for this test's role or users, as one text.
  std::string rows_of(const std::string& table, const std::string& owner, int64_t id) {
    return pool()
        .query("SELECT COALESCE(string_agg(module_code || ':' || action || '=' || allowed::text, ',' "
               "ORDER BY module_code, action), '') FROM " + table + " WHERE " + owner + " = $1",
               {db::Param::i64(id)})
        .rows.at(0)
        .text(0);
  }
  std::string role_grants() { return rows_of("mk_sys_role_permissions", "role_id", kRole); }
  std::string dept_grants() { return rows_of("mk_sys_role_department_permissions", "role_id", kRole); }
  std::string overrides(int64_t user) { return rows_of("mk_sys_user_permissions", "user_id", user); }

  void seed() {
    pool().query("INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES "
                 "(900711, 'idt_m', 'view', true), (900711, 'idt_m', 'edit', false)");
    pool().query("INSERT INTO mk_sys_role_department_permissions (role_id, department_code, module_code, action, "
                 "allowed) VALUES (900711, 'IDT_DS', 'idt_m', 'view', true), (900711, 'IDT_DS', 'idt_m', 'edit', false)");
    pool().query("INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES "
                 "(900811, 'idt_m', 'view', true), (900811, 'idt_m', 'edit', false)");
  }
};

TEST_F(PermissionSaves, ARowThatFailsLeavesTheEarlierGrantsAsTheyWere) {
  struct Case {
    std::string name;
    std::function<void()> save;  // changes the first pair, then fails on a later row
    std::function<std::string()> state;
    std::string log;  // the failed step's own line
  } cases[] = {
      {"role grants",
       [&] {
         SaveRoleGrants(pool(), caller(kAdminUser, "admin"), kRole, {{0, "", 0, "idt_m", "", "view", false, ""}, {0, "", 0, kBadModule, "", "x", true, ""}});
       },
       [&] { return role_grants(); }, ""},
      {"user overrides",
       [&] {
         SaveUserOverrideSet(pool(), caller(kAdminUser, "admin"), kTarget,
                             {{"idt_m", "view", false}, {"idt_n", "view", true}, {kBadModule, "x", true}});
       },
       [&] { return overrides(kTarget); }, "❌ INSERT ERROR: "},
      {"role+department grants",
       [&] {
         SaveRoleDeptGrants(pool(), caller(kAdminUser, "admin"), kRole, kDept,
                            {{0, "", "idt_m", "view", false, ""}, {0, "", kBadModule, "x", true, ""}});
       },
       [&] { return dept_grants(); }, "❌ UPSERT FAIL role=900711 dept=IDT_DS module=idt_"},
  };
  seed();
  for (const auto& c : cases) {
    std::string before = c.state();
    ASSERT_EQ(before, "idt_m:edit=false,idt_m:view=true") << c.name;
    testing::CaptureLog log;
    EXPECT_THROW(c.save(), db::DbError) << c.name;
    EXPECT_EQ(c.state(), before) << c.name;
    if (!c.log.empty()) EXPECT_TRUE(log.has_err(c.log)) << c.name;
  }
}

TEST_F(PermissionSaves, ChangesListExactlyThePairsWhoseFlagChanged) {
  seed();
  // Against the seed (view allowed, edit denied): view sent unchanged, edit
  // now allowed, export without a row sent as denied (a missing row is a
  // denial, so no change), delete newly allowed.
  const std::vector<PermissionChange> want = {{"idt_m", "edit", false, true}, {"idt_m", "delete", false, true}};

  auto role = SaveRoleGrants(pool(), caller(kAdminUser, "admin"), kRole,
                             {{0, "", 0, "idt_m", "", "view", true, ""}, {0, "", 0, "idt_m", "", "edit", true, ""},
                              {0, "", 0, "idt_m", "", "export", false, ""}, {0, "", 0, "idt_m", "", "delete", true, ""}});
  EXPECT_EQ(role.Changes, want);
  EXPECT_EQ(role.Before.size(), 2u);
  EXPECT_EQ(role_grants(), "idt_m:delete=true,idt_m:edit=true,idt_m:export=false,idt_m:view=true");

  auto dept = SaveRoleDeptGrants(pool(), caller(kAdminUser, "admin"), kRole, kDept,
                                 {{0, "", "idt_m", "view", true, ""}, {0, "", "idt_m", "edit", true, ""},
                                  {0, "", "idt_m", "export", false, ""}, {0, "", "idt_m", "delete", true, ""}});
  EXPECT_EQ(dept.Changes, want);
  EXPECT_EQ(dept.Before.size(), 2u);

  // The overrides replace the whole set and list their changes in pair
  // order; an override that the set drops is not listed.
  auto user = SaveUserOverrideSet(pool(), caller(kAdminUser, "admin"), kTarget,
                                  {{"idt_m", "edit", true}, {"idt_m", "delete", true}, {"idt_m", "export", false}});
  EXPECT_EQ(user.Changes, (std::vector<PermissionChange>{{"idt_m", "delete", false, true}, {"idt_m", "edit", false, true}}));
  EXPECT_EQ(user.Before.size(), 2u);
  EXPECT_EQ(user.TargetUsername, "");  // no user row of that id
  EXPECT_EQ(overrides(kTarget), "idt_m:delete=true,idt_m:edit=true,idt_m:export=false");

  // Nothing changed: nothing to report, and the name is not looked up.
  auto again = SaveUserOverrideSet(pool(), caller(kAdminUser, "admin"), 1000001, {});
  EXPECT_TRUE(again.Changes.empty());
  again = SaveUserOverrideSet(pool(), caller(kAdminUser, "admin"), 1000001, {{"idt_m", "view", true}});
  EXPECT_EQ(again.TargetUsername, "ayse.demir");
}

TEST_F(PermissionSaves, OnlyAnAdministratorChangesAnAdministratorsOverrides) {
  pool().query("INSERT INTO mk_sys_user_permissions (user_id, module_code, action, allowed) VALUES "
               "(1000000, 'idt_m', 'view', true)");
  struct Case {
    std::string name;
    auth::Claims who;
    int64_t target;
    bool refused;
  } cases[] = {
      {"user administrator on an administrator", caller(900802, "idt_useradmin"), kAdminUser, true},
      {"user administrator on a user", caller(900802, "idt_useradmin"), 1000001, false},
      {"administrator on an administrator", caller(kAdminUser, "admin"), kAdminUser, false},
  };
  for (const auto& c : cases) {
    std::string before = overrides(c.target);
    std::vector<UserPermissionRequest> entries = {{"idt_m", "view", false}};
    if (c.refused) {
      EXPECT_THROW(SaveUserOverrideSet(pool(), c.who, c.target, entries), Forbidden) << c.name;
      EXPECT_EQ(overrides(c.target), before) << c.name;
    } else {
      EXPECT_NO_THROW(SaveUserOverrideSet(pool(), c.who, c.target, entries)) << c.name;
      EXPECT_EQ(overrides(c.target), "idt_m:view=false") << c.name;
    }
  }
}

// Denying the administrator role a pair at any level would lock the
// administrators out; only an administrator may change those grants.
TEST_F(PermissionSaves, OnlyAnAdministratorChangesTheAdministratorRolesGrants) {
  constexpr int64_t kAdminRole = 3;
  const auto user_admin = caller(900802, "idt_useradmin");
  const auto admin = caller(kAdminUser, "admin");
  struct Level {
    std::string name, table;
    std::function<void(const auth::Claims&, int64_t role)> save;
  } levels[] = {
      {"role grants", "mk_sys_role_permissions",
       [&](const auth::Claims& who, int64_t role) {
         SaveRoleGrants(pool(), who, role, {{0, "", 0, "idt_fence", "", "view", false, ""}});
       }},
      {"role+department grants", "mk_sys_role_department_permissions",
       [&](const auth::Claims& who, int64_t role) {
         SaveRoleDeptGrants(pool(), who, role, kDept, {{0, "", "idt_fence", "view", false, ""}});
       }},
  };
  struct Case {
    std::string name;
    auth::Claims who;
    int64_t role;
    bool refused;
  } cases[] = {
      {"user administrator on the administrator role", user_admin, kAdminRole, true},
      {"user administrator on another role", user_admin, kRole, false},
      {"administrator on the administrator role", admin, kAdminRole, false},
  };
  for (const auto& level : levels) {
    for (const auto& c : cases) {
      std::string what = level.name + ", " + c.name;
      auto fence_rows = [&] { return rows_of(level.table, "module_code = 'idt_fence' AND role_id", c.role); };
      if (c.refused) {
        EXPECT_THROW(level.save(c.who, c.role), Forbidden) << what;
        EXPECT_EQ(fence_rows(), "") << what << ": nothing written";
      } else {
        EXPECT_NO_THROW(level.save(c.who, c.role)) << what;
        EXPECT_EQ(fence_rows(), "idt_fence:view=false") << what;
      }
    }
  }
}

}  // namespace
}  // namespace korvel::authz
