// The administration routes through the running service: start-up seed,
// route wiring, the route guard in front of the handlers, and the
// administrator-only paths for a caller who holds user:update.
#include "auth/token.h"
#include "support/server_process.h"
#include "support/seated_user.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {
namespace fs = std::filesystem;
using testing::ServerProcess;

// Signs the tokens of these tests and is handed to the started service, so both sides must use
// this one value.
const std::string kSecret = "admin-http-test-secret";

// One directory per process and per server name, so the shared server ("run") and the seed test
// ("seed") do not mix their files.
fs::path workdir(const std::string& name) {
  return fs::temp_directory_path() / ("korvel-admin-http-" + std::to_string(::getpid()) + "-" + name);
}

std::map<std::string, std::string> service_env(int port) {
  return testing::service_env(kSecret, {{"LISTEN_ADDR", testing::local_address(port)}});
}

// Removes everything the suite creates, before it starts and after it ends. The order matters:
// role links are found through the usernames, so they go before the users, and the role itself
// goes last. The doubled backslash reaches SQL as an escape that makes the underscore literal
// instead of a wildcard.
void clear_fixture(db::PgPool& pool) {
  testing::UnseatUser(pool, 900904);
  pool.query("DELETE FROM dfrole_usr WHERE dfusr_id IN (SELECT id FROM mk_dfusr WHERE username LIKE 'idt\\_h%')");
  pool.query("DELETE FROM mk_dfusr WHERE username LIKE 'idt\\_h%'");
  pool.query("DELETE FROM mk_sys_role_permissions WHERE role_id = 900903");
  pool.query("DELETE FROM mk_sys_user_permissions WHERE user_id = 900904");
  pool.query("DELETE FROM dfrole_piyasa WHERE dfrole_id = 900903");
  pool.query("DELETE FROM dfrole WHERE id = 900903");
}

// One service process serves every test of this fixture, so changes a test makes through it are
// visible to the tests that follow.
struct AdminRoutes : ::testing::Test {
  static inline std::unique_ptr<ServerProcess> server;
  static inline int port = 0;

  static void SetUpTestSuite() {
    // Without both databases no server is started and the pointer stays null; SetUp states the
    // same requirement for each test.
    if (!testing::app_db() || !testing::erp_db()) return;
    // Rows left by a run that broke off would collide with the fixed ids inserted next.
    clear_fixture(*testing::app_db());
    // A user administrator who is not an administrator.
    testing::app_db()->query("INSERT INTO dfrole (id, code, title) VALUES (900903, 'idt_huseradmin', 'IDT')");
    // The role gets user and system rights but nothing for the order module, which
    // ReadsShowASaveAtOnce relies on as its starting point.
    testing::app_db()->query(
        "INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES "
        "(900903, 'user', 'view', true), (900903, 'user', 'insert', true), (900903, 'user', 'update', true), "
        "(900903, 'system', 'view', true)");
    // Gives the role a real account: the guard goes by the stored user, so a token alone would not
    // be enough.
    testing::SeatUser(*testing::app_db(), {900904, 900903, "idt_huseradmin", {}});
    port = testing::free_port();
    server = std::make_unique<ServerProcess>(service_env(port), workdir("run"));
    server->wait_for_output("✅ Server çalışıyor", std::chrono::seconds(60));
    // The line comes just before the listener opens.
    for (int i = 0; i < 100; ++i) {
      // Status 0 stands for no HTTP answer at all, so any status, even a refusal, ends the wait.
      // The loop gives up after 100 tries with pauses of 100 ms, about ten seconds.
      if (testing::http_request("OPTIONS", "http://127.0.0.1:" + std::to_string(port) + "/api/x").status != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  static void TearDownTestSuite() {
    // The process has to end before its directory and its database rows are taken away.
    server.reset();
    fs::remove_all(workdir("run"));
    if (testing::app_db()) clear_fixture(*testing::app_db());
  }
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    KORVEL_REQUIRE_ERP_DB();
    // Tokens are signed in this process, so its environment carries the same secret the service
    // was started with.
    setenv("JWT_SECRET", kSecret.c_str(), 1);
  }

  // Builds a signed header from claims alone and touches no account. The id and role can therefore
  // disagree with the database, which the test of demoted accounts uses. It expires after 300
  // seconds.
  static std::string token(int64_t id, int64_t role, const std::string& code) {
    auth::Claims c;
    c.ID = id;
    c.Username = "caller";
    c.RoleID = role;
    c.RoleCode = code;
    c.DepartmentCodes = std::vector<std::string>{};
    c.ExpiresAt = std::time(nullptr) + 300;
    return "Authorization: Bearer " + auth::GenerateToken(c, testing::jwt_secret());
  }
  testing::HttpResult send(const std::string& method, const std::string& path, const std::string& who,
                           const std::string& body = "") {
    return testing::http_request(method, "http://127.0.0.1:" + std::to_string(port) + path,
                                 {who, "Content-Type: application/json"}, body);
  }
};

TEST_F(AdminRoutes, StartUpSeedsBeforeTheActivityLog) {
  std::string out = server->output();
  auto seeded = out.find("✅ Admin dept permissions seeded");
  // A missing line gives npos, the largest size, so this has to be settled before positions are
  // compared.
  ASSERT_NE(seeded, std::string::npos) << out;
  EXPECT_LT(out.find("✅ PostgreSQL bağlantısı başarılı!"), seeded);
  EXPECT_LT(seeded, out.find("🟢 auditlog Init called, buffer: 1000"));
}

TEST_F(AdminRoutes, AnswerThroughTheGuard) {
  const std::string admin = token(1000000, 3, "admin");
  const std::string useradmin = token(900904, 900903, "idt_huseradmin");
  const std::string sales = token(1000001, 1, "sales");
  // Each case is one request with its expected status and the beginning of its body. A prefix is
  // enough because generated ids and lists vary. The three callers separate the layers: sales is
  // stopped by the guard, useradmin passes it but is refused changes to administrators, and admin
  // gets through to the handlers' own 400 and 404 answers.
  struct Case {
    std::string name, method, path, who, body;
    long status;
    std::string body_start;
  } cases[] = {
      {"create", "POST", "/api/users", useradmin, R"({"code":"idt_h1","roles":["sales"]})", 200, "{\"id\":"},
      {"create on the second path", "POST", "/api/users/create", useradmin, R"({"code":"idt_h2","roles":["sales"]})",
       200, "{\"id\":"},
      {"create an administrator", "POST", "/api/users/create", useradmin, R"({"code":"idt_h3","roles":["admin"]})",
       403, "forbidden\n"},
      {"save an administrator", "PUT", "/api/users/1000000", useradmin, R"({"code":"admin","roles":["admin"]})", 403,
       "forbidden\n"},
      {"replace an administrator's roles", "POST", "/api/users/1000000/roles", useradmin, R"({"codes":["admin"]})",
       403, "forbidden\n"},
      {"override an administrator", "POST", "/api/users/1000000/permissions", useradmin,
       R"([{"module":"user","action":"update","allowed":false}])", 403, "forbidden\n"},
      {"deny the administrator role a pair", "POST", "/api/roles/3/permissions", useradmin,
       R"([{"module":"user","action":"view","allowed":false}])", 403, "forbidden\n"},
      {"deny the administrator role a pair in a department", "POST",
       "/api/roles/3/departments/BILGI_ISLEM/permissions", useradmin,
       R"([{"module":"user","action":"view","allowed":false}])", 403, "forbidden\n"},
      {"role id abc", "POST", "/api/roles/abc/permissions", admin, R"([{"module":"user","action":"view"}])", 400,
       "invalid id\n"},
      {"list before detail", "GET", "/api/users/list?search=idt_h", useradmin, "", 200, "[{\"id\":"},
      {"detail of id create", "GET", "/api/users/create", admin, "", 400, "Geçersiz kullanıcı id\n"},
      {"save of a missing user", "PUT", "/api/users/999998", admin, R"({"code":"idt_h9"})", 404,
       "Kullanıcı bulunamadı\n"},
      {"effective permissions", "GET", "/api/permissions/effective", useradmin, "", 200, "[{\"module\":"},
      {"route access", "GET", "/api/permissions/routes", useradmin, "", 200, "[{\"route\":"},
      {"role department overview", "GET", "/api/role-dept-permissions/list", admin, "", 200, "{\"modules\":[{"},
      {"modules", "GET", "/api/lookups/modules", useradmin, "", 200, "[{\"value\":\"auth\""},
      {"users for permissions", "GET", "/api/lookups/users-perm", useradmin, "", 200, "[{\"id\":"},
      {"guard refuses sales", "GET", "/api/users/list", sales, "", 403, "forbidden\n"},
      // The reads of the permission screens: user:update, as the saves, but
      // not fenced for administrators (only changes are).
      {"an administrator's effective permissions", "GET", "/api/users/1000000/permissions/effective", useradmin, "",
       200, "[{\"module\":"},
      {"effective permissions refused to sales", "GET", "/api/users/1000001/permissions/effective", sales, "", 403,
       "forbidden\n"},
      {"effective permissions of nobody", "GET", "/api/users/999998/permissions/effective", admin, "", 404,
       "user not found\n"},
      {"effective permissions of user x", "GET", "/api/users/x/permissions/effective", admin, "", 400,
       "invalid id\n"},
      {"the administrator role's departments", "GET", "/api/roles/3/departments", useradmin, "", 200,
       "{\"codes\":["},
      {"role departments refused to sales", "GET", "/api/roles/1/departments", sales, "", 403, "forbidden\n"},
      {"role markets refused to sales", "GET", "/api/roles/1/piyasalar", sales, "", 403, "forbidden\n"},
      {"markets of no role", "GET", "/api/roles/999999/piyasalar", admin, "", 404, "Rol bulunamadı\n"},
      {"departments of role x", "GET", "/api/roles/x/departments", admin, "", 400, "Geçersiz role id\n"},
  };
  // The cases run in table order against one database; the count below depends on the creating
  // ones having run.
  for (const auto& c : cases) {
    auto res = send(c.method, c.path, c.who, c.body);
    EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
    EXPECT_TRUE(res.body.starts_with(c.body_start)) << c.name << ": " << res.body;
  }
  // Of the four names only idt_h1 and idt_h2 may exist: the refused creation of idt_h3 and the
  // save of a missing user as idt_h9 must not leave a row behind.
  EXPECT_EQ(testing::app_db()
                ->query("SELECT count(*) FROM mk_dfusr WHERE username IN ('idt_h1', 'idt_h2', 'idt_h3', 'idt_h9')")
                .rows.at(0)
                .int64(0),
            2);
}

// What the screens read back after a save through the service shows the
// save at once, whatever the guard keeps for its own decisions.
TEST_F(AdminRoutes, ReadsShowASaveAtOnce) {
  const std::string admin = token(1000000, 3, "admin");
  const std::string useradmin = token(900904, 900903, "idt_huseradmin");
  const std::string effective = "/api/users/900904/permissions/effective";
  // An unfinished piece of the expected JSON; each check adds the value and level, so it matches
  // the order:view entry alone within the long list.
  const std::string order_view = R"({"module":"order","action":"view","allowed":)";
  auto read = [&](const std::string& path) {
    auto res = send("GET", path, useradmin);
    EXPECT_EQ(res.status, 200) << path << ": " << res.body;
    return res.body;
  };
  // Starting point: neither the role nor the user has a say on order:view, hence false at level
  // none.
  EXPECT_NE(read(effective).find(order_view + R"(false,"level":"none"})"), std::string::npos);
  // A permission saved on the user itself must show in the next read as true at level user, with
  // no waiting in between.
  ASSERT_EQ(send("POST", "/api/users/900904/permissions", admin, R"([{"module":"order","action":"view","allowed":true}])")
                .status,
            200);
  EXPECT_NE(read(effective).find(order_view + R"(true,"level":"user"})"), std::string::npos);
  // An empty list clears the user's own permissions, so the answer falls back to the starting
  // point.
  ASSERT_EQ(send("POST", "/api/users/900904/permissions", admin, "[]").status, 200);
  EXPECT_NE(read(effective).find(order_view + R"(false,"level":"none"})"), std::string::npos);

  ASSERT_EQ(send("POST", "/api/roles/900903/piyasalar", useradmin, R"({"codes":["IZM","ANK"]})").status, 200);
  // Saved as IZM, ANK and read back as ANK, IZM: the answer is sorted, not in the order sent.
  EXPECT_EQ(read("/api/roles/900903/piyasalar"), "{\"codes\":[\"ANK\",\"IZM\"]}\n");
  ASSERT_EQ(send("POST", "/api/roles/900903/piyasalar", useradmin, R"({"codes":[]})").status, 200);
  EXPECT_EQ(read("/api/roles/900903/piyasalar"), "{\"codes\":[]}\n");
}

// A token describes its user as at login; the rights follow the account as
// it stands. An administrator demoted or deactivated by another cannot
// undo it with the token still in hand.
TEST_F(AdminRoutes, RightsEndWithTheAccountNotWithTheToken) {
  constexpr int64_t kSecond = 1900906;
  auto& pool = *testing::app_db();
  // A separate administrator account, so that demoting and deactivating it leaves the one behind
  // the admin token untouched.
  testing::SeatUser(pool, {kSecond, 3, "admin", {}});
  const std::string admin = token(1000000, 3, "admin");
  const std::string second = token(kSecond, 3, "admin");
  const std::string path = "/api/users/" + std::to_string(kSecond) + "/roles";
  // Shows that the token works while the account is still an administrator; without this the later
  // refusals could have another cause.
  ASSERT_EQ(send("GET", "/api/users/list", second).status, 200);

  ASSERT_EQ(send("POST", path, admin, R"({"codes":["sales"]})").status, 200);
  // Sent straight after the demotion and without polling: a change made through the service itself
  // must count for the very next request.
  auto undo = send("POST", path, second, R"({"codes":["admin"]})");
  EXPECT_EQ(undo.status, 403) << undo.body;
  // The status alone does not prove that nothing was written, so the stored role is checked too.
  EXPECT_FALSE(testing::UserHolds(pool, kSecond, 3));

  // Changes made elsewhere (another instance, SQL) reach the service through
  // the database's notifications, within a second at the latest.
  auto within_a_second = [&](const std::string& p, long status, const std::string& body) {
    testing::HttpResult res;
    for (int i = 0; i < 20; ++i) {
      res = send("GET", p, second);
      if (res.status == status && res.body == body) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << p << ": " << res.status << " " << res.body;
    return false;
  };
  // Seats the user again as an active administrator who must change the password: the token still
  // identifies the caller, but the answer is 403 with its own text.
  testing::SeatUser(pool, {kSecond, 3, "admin", {}, true, /*force_password_change=*/true});
  within_a_second("/api/users/list", 403, "Parola değişikliği gerekli\n");
  // Deactivated, the same account is no longer accepted at all, so the status moves from 403 to
  // 401.
  testing::SeatUser(pool, {kSecond, 3, "admin", {}, /*active=*/false});
  within_a_second("/api/users/list", 401, "unauthorized\n");
  testing::UnseatUser(pool, kSecond);
}

TEST(AdminSeed, AMissingAdministratorRoleDoesNotStopStartUp) {
  KORVEL_REQUIRE_APP_DB();
  KORVEL_REQUIRE_ERP_DB();
  auto& pool = *testing::app_db();
  // Renaming the code hides the administrator role from a lookup by code while the row and its
  // links stay in place.
  pool.query("UPDATE dfrole SET code = 'idt_admin_renamed' WHERE id = 3");
  int port = testing::free_port();
  // Needs a process of its own, since the seed runs at start-up and the shared server has long
  // passed it.
  ServerProcess p(service_env(port), workdir("seed"));
  bool started = p.wait_for_output("✅ Server çalışıyor", std::chrono::seconds(60));
  // Restored before anything is asserted, so a failed expectation cannot leave the shared database
  // without its administrator code.
  pool.query("UPDATE dfrole SET code = 'admin' WHERE id = 3");
  EXPECT_TRUE(started) << p.output();
  EXPECT_NE(p.output().find("❌ Admin dept seed failed: "), std::string::npos) << p.output();
  fs::remove_all(workdir("seed"));
}

}  // namespace
}  // namespace korvel
