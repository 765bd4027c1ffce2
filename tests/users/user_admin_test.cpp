/*
 * Runs the user administration, role assignment and lookup handlers against a real application
 * database and checks both their exact answers and the rows they leave behind. Requests are built
 * in memory with claims and path variables set by hand, then given straight to a handler. The
 * fixture clears its own users and role lists before and after a test, and gathers activity log
 * entries through an observer. Tests share the seeded users, roles, departments and markets with
 * the rest of the database, so whatever they change there has to be put back.
 */
#include "users/role_assignment_handlers.h"
#include "users/user_admin_handlers.h"
#include "users/user_lookup_handlers.h"

#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "base/json_reader.h"
#include "db/pg.h"
#include "support/capture_log.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace korvel::users {
namespace {

// Users of this test are named idt_u...; roles 900901/900902 get role lists.
void clear_fixture(db::PgPool& pool) {
  // This is subquery text, not a fetched list, so it is evaluated anew in each DELETE it is pasted
  // into. The backslash makes the underscore literal; bare, it would match any character. Blank
  // names are included because one test creates a user whose code is three spaces.
  const char* ids = "(SELECT id FROM mk_dfusr WHERE username LIKE 'idt\\_u%' OR btrim(username) = '')";
  // Link rows go while the users still exist, since the subquery finds them by user name. 999999
  // is listed by itself: it is the id of no user, so the subquery could not return it.
  for (const char* table : {"dfrole_usr", "dfusr_dprt", "dfusr_piyasa", "dfusr_nebim_user"})
    pool.query(fmt::format("DELETE FROM {} WHERE dfusr_id IN {} OR dfusr_id = 999999", table, ids));
  pool.query("DELETE FROM mk_dfusr WHERE username LIKE 'idt\\_u%' OR btrim(username) = ''");
  pool.query("DELETE FROM dfrole_dprt WHERE dfrole_id IN (900901, 900902, 901201)");
  pool.query("DELETE FROM dfrole_piyasa WHERE dfrole_id IN (900901, 900902, 901201)");
  // Only 901201 is inserted into dfrole by a test here, so it is the one role row removed; for the
  // other two just their list rows go.
  pool.query("DELETE FROM dfrole WHERE id = 901201");
}

// Builds the claims a handler reads from the request context, so no login or token is needed to
// act as somebody.
std::shared_ptr<auth::Claims> caller(int64_t id, int64_t role, std::string code) {
  auto c = std::make_shared<auth::Claims>();
  c->ID = id;
  c->Username = "caller";
  c->RoleID = role;
  c->RoleCode = std::move(code);
  return c;
}
// Role 3 is the seeded role with code admin, the same id the lookup test expects in the role list.
const auto kAdmin = caller(1000000, 3, "admin");
// Holds user:view, user:insert and user:update through its role, but is
// not an administrator.
const auto kUserAdmin = caller(900902, 900902, "idt_useradmin");

// Fixture for the handler tests: call() is the one way in, and create(), detail() and save() are
// short forms of it that act as kAdmin unless told otherwise.
class UserAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    // Clearing first as well as last removes what a run that broke off before TearDown left
    // behind, such as a taken user name.
    clear_fixture(pool());
    testing::activity()->SetObserverForTests([this](const auditlog::ActivityLog& e) { entries.push_back(e); });
  }
  void TearDown() override {
    // The observer holds this, so it must be gone before the fixture is destroyed. It is removed
    // ahead of the early return for that reason.
    testing::activity()->SetObserverForTests(nullptr);
    if (!testing::app_db()) return;
    // The trigger sits on a table that other tests write to, so it may not outlive the test that
    // made it. Its function can stay, as it is created with OR REPLACE.
    if (trigger_made) pool().query("DROP TRIGGER IF EXISTS idt_fail_market ON dfusr_piyasa");
    clear_fixture(pool());
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // No routing takes place: the handler is named by the caller and reads its id from vars, which
  // is why targets such as /api/users/x can hold a dummy.
  http::Response call(RouteHandler h, const std::string& method, const std::string& target, const std::string& body = "",
                      std::vector<std::pair<std::string, std::string>> vars = {},
                      std::shared_ptr<const auth::Claims> who = kAdmin) {
    auto req = http::make_request(method, target, body);
    req.ctx.claims = std::move(who);
    req.ctx.path_vars = std::move(vars);
    http::Response res;
    testing::handle(h, testing::deps(), req, res);
    return res;
  }
  int64_t create(const std::string& body, std::shared_ptr<const auth::Claims> who = kAdmin) {
    auto res = call(UserCreateRoute, "POST", "/api/users", body, {}, std::move(who));
    // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_EQ(res.effective_status(), 200) << res.body;
    auto doc = json::parse(res.body);
    return doc.as_object().at("id").as_int64();
  }
  http::Response detail(int64_t id) { return call(UserDetailRoute, "GET", "/api/users/x", "", {{"id", std::to_string(id)}}); }
  http::Response save(int64_t id, const std::string& body, std::shared_ptr<const auth::Claims> who = kAdmin) {
    return call(UserDetailRoute, "PUT", "/api/users/x", body, {{"id", std::to_string(id)}}, std::move(who));
  }
  // For queries that give one row with an integer in its first column; at(0) throws if there is no
  // row.
  int64_t count(const std::string& sql) { return pool().query(sql).rows.at(0).int64(0); }

  // Filled by the observer in the order the entries arrive, so tests can index into it.
  std::vector<auditlog::ActivityLog> entries;
  // Tells TearDown that the failing trigger may exist; only one test sets it.
  bool trigger_made = false;
};

TEST_F(UserAdmin, CreatedUserWithAllAssignmentsAndNoPassword) {
  // Mixes good and useless values on purpose: an unknown role, a department code given as a list,
  // one given as a number, an unknown department and an unknown ERP user. None of them may make
  // the creation fail; they are simply absent from the detail below.
  int64_t id = create(
      R"({"code":"idt_u1","is_active":true,"full_name":"İdil Test","email":"idt@example.com","mobile":"1",)"
      R"("address":"","roles":["sales","idt_no_such_role"],"departments":[{"code":["SATIS","IHRACAT"]},)"
      R"({"code":5},{"code":"IDT_NO_DEPT","title":"x"}],"piyasalar":[{"code":"IST"},{"code":"IDT_FREE"}],)"
      R"("nebim_users":[{"username":"KEMAL"},{"username":"AYSE"},{"username":"IDT_NOBODY"}],"unknown":1})");
  EXPECT_GE(id, 1000000);
  // A user created this way has no password yet and is marked to set one, which the detail reports
  // as has_password false.
  EXPECT_EQ(count("SELECT count(*) FROM mk_dfusr WHERE username = 'idt_u1' AND force_password_change "
                  "AND password_hash IS NULL"),
            1);
  auto res = detail(id);
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  // The whole body is compared, so key order, the trailing newline and the sorting count too:
  // KEMAL was sent before AYSE but comes back after it. The titles come from the database, not
  // from the request.
  EXPECT_EQ(res.body,
            "{\"id\":" + std::to_string(id) +
                R"(,"code":"idt_u1","is_active":true,"full_name":"İdil Test","email":"idt@example.com",)"
                R"("mobile":"1","address":"","has_password":false,"roles":["sales"],)"
                R"("departments":[{"code":"SATIS","title":"Yurt İçi Satış"}],)"
                R"("piyasalar":[{"code":"IST","title":"İstanbul"}],)"
                R"("nebim_users":[{"username":"AYSE","user_group_code":"300"},{"username":"KEMAL","user_group_code":"100"}]})"
                "\n");
  // The market code is stored unchecked; the detail shows only known markets.
  EXPECT_EQ(count("SELECT count(*) FROM dfusr_piyasa WHERE piyasa_code = 'IDT_FREE'"), 1);

  // Both creation paths are one handler; a code of blanks passes.
  int64_t blank = create(R"({"code":"   "})");
  res = detail(blank);
  EXPECT_NE(res.body.find(R"("code":"   ")"), std::string::npos);
  // A user without links reads back null for each set, not an empty array.
  EXPECT_NE(res.body.find(R"("roles":null,"departments":null,"piyasalar":null,"nebim_users":null)"), std::string::npos);
}

TEST_F(UserAdmin, CreationRefusals) {
  // Takes the name that the last case asks for again in capitals.
  create(R"({"code":"idt_u2"})");
  // A missing code, including a body of null, is a 422, while text that does not parse or a field
  // of the wrong type is a 400. A department code may be a number, as the test above shows, but a
  // title may not. The taken name gives 500, so names are unique regardless of case.
  struct Case {
    std::string name, body;
    int status;
    std::string message;
  } cases[] = {
      {"no code", R"({"email":"x@example.com","roles":["sales"]})", 422, "Kullanıcı kodu zorunludur\n"},
      {"null body", "null", 422, "Kullanıcı kodu zorunludur\n"},
      {"not JSON", "{", 400, "Geçersiz payload\n"},
      {"code as number", R"({"code":5})", 400, "Geçersiz payload\n"},
      {"title as number", R"({"code":"idt_u3","departments":[{"code":"SATIS","title":5}]})", 400, "Geçersiz payload\n"},
      {"department as text", R"({"code":"idt_u3","departments":["SATIS"]})", 400, "Geçersiz payload\n"},
      {"name taken in another case", R"({"code":"IDT_U2"})", 500, "Kullanıcı oluşturulamadı\n"},
  };
  for (const auto& c : cases) {
    // Uses the other creation path than create() does, with the same handler behind it.
    auto res = call(UserCreateRoute, "POST", "/api/users/create", c.body);
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    EXPECT_EQ(res.body, c.message) << c.name;
  }
  // ILIKE would also count a stored IDT_U2, so 1 means that idt_u2 is alone and no refused case
  // left a row.
  EXPECT_EQ(count("SELECT count(*) FROM mk_dfusr WHERE username ILIKE 'idt\\_u%'"), 1);
}

TEST_F(UserAdmin, DetailAnswers) {
  struct Case {
    std::string id;
    int status;
    std::string body;
  } cases[] = {
      {"abc", 400, "Geçersiz kullanıcı id\n"}, {"0", 400, "Geçersiz kullanıcı id\n"},
      {"-3", 400, "Geçersiz kullanıcı id\n"},  {"999999", 404, "Kullanıcı bulunamadı\n"},
  };
  for (const auto& c : cases) {
    auto res = call(UserDetailRoute, "GET", "/api/users/x", "", {{"id", c.id}});
    EXPECT_EQ(res.effective_status(), c.status) << c.id;
    EXPECT_EQ(res.body, c.body) << c.id;
    res = call(UserDetailRoute, "PUT", "/api/users/x", "{}", {{"id", c.id}});
    // PUT has to refuse an unusable id with the same text as GET. For 999999 the PUT answer is not
    // compared.
    if (c.status == 400) EXPECT_EQ(res.body, c.body) << c.id;
  }
  // With the id abc a GET or PUT gives 400, so an empty 200 shows that OPTIONS is answered before
  // the id is looked at.
  auto res = call(UserDetailRoute, "OPTIONS", "/api/users/x", "", {{"id", "abc"}});
  EXPECT_EQ(res.effective_status(), 200);
  EXPECT_EQ(res.body, "");
}

TEST_F(UserAdmin, SaveReplacesHeaderAndEverySet) {
  // Starting state for the comparison: one entry in each of the four sets, and an address that the
  // save will blank.
  int64_t id = create(R"({"code":"idt_u4","address":"Merter","roles":["sales"],"departments":[{"code":"SATIS"}],)"
                      R"("piyasalar":[{"code":"IST"}],"nebim_users":[{"username":"AYSE"}]})");
  testing::CaptureLog log;
  // Roles and departments differ from the stored ones while markets and ERP users are the same,
  // which is what the changed=[roles departments] line below rests on. Of the code list FINANS,
  // SATIS only the first is taken, although both departments exist.
  auto res = save(id, R"({"code":"idt_u4b","is_active":true,"email":"secret.person@example.com","address":"",)"
                      R"("roles":["finance","idt_no_such_role"],"departments":[{"code":["FINANS","SATIS"]}],)"
                      R"("piyasalar":[{"code":"IST"}],"nebim_users":[{"username":"AYSE"}]})");
  EXPECT_EQ(res.body, "{\"success\":true}\n");
  res = detail(id);
  EXPECT_NE(res.body.find(R"("code":"idt_u4b")"), std::string::npos) << res.body;
  EXPECT_NE(res.body.find(R"("address":"")"), std::string::npos);
  EXPECT_NE(res.body.find(R"("roles":["finance"],"departments":[{"code":"FINANS","title":"Finans ve Muhasebe"}])"),
            std::string::npos);
  // An empty address is stored as NULL and yet read back as an empty string, so the detail alone
  // would not show the difference.
  EXPECT_EQ(count("SELECT count(*) FROM mk_dfusr WHERE username = 'idt_u4b' AND address IS NULL"), 1);
  // The log names the user and the changed sets, never the body.
  bool saw = false;
  for (const auto& line : log.out()) {
    EXPECT_EQ(line.find("secret.person"), std::string::npos) << line;
    // The line must match as a whole, so a set named without having changed would fail the test as
    // well.
    saw = saw || line == "✅ USER SAVE id=" + std::to_string(id) + " changed=[roles departments]";
  }
  for (const auto& line : log.err()) EXPECT_EQ(line.find("secret.person"), std::string::npos) << line;
  EXPECT_TRUE(saw);

  // Empty sets remove everything.
  res = save(id, R"({"code":"idt_u4b","roles":[],"departments":null})");
  EXPECT_EQ(res.effective_status(), 200);
  // The save covered three ways of being empty: roles as an empty array, departments as null,
  // markets and ERP users left out. A caller that omits a set therefore clears it.
  EXPECT_NE(detail(id).body.find(R"("roles":null,"departments":null,"piyasalar":null,"nebim_users":null)"),
            std::string::npos);
  // Neither the creation nor these saves write an activity entry, unlike the separate role
  // replacement handler tested further down.
  EXPECT_TRUE(entries.empty());
}

TEST_F(UserAdmin, FailedSavesKeepNothing) {
  // The state that has to survive every refused save below: name idt_u5, role sales, market ANK.
  int64_t id = create(R"({"code":"idt_u5","roles":["sales"],"piyasalar":[{"code":"ANK"}]})");
  create(R"({"code":"idt_u6"})");

  // A statement that fails half-way: nothing of the save, header included.
  pool().query(
      "CREATE OR REPLACE FUNCTION idt_fail_market() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "IF NEW.piyasa_code = 'IDT_FAIL' THEN RAISE EXCEPTION 'market refused'; END IF; RETURN NEW; END $$");
  // Set before the trigger is created, which is harmless because TearDown drops it with IF EXISTS.
  trigger_made = true;
  // The trigger raises only for the code IDT_FAIL, so other market inserts go on working while it
  // exists.
  pool().query("CREATE TRIGGER idt_fail_market BEFORE INSERT ON dfusr_piyasa FOR EACH ROW EXECUTE FUNCTION idt_fail_market()");
  // The first case has a valid new name and role and fails only at the market, so a save that was
  // not one transaction would leave idt_u5x or finance behind. The second fails at the header, on
  // the name idt_u6 created above.
  struct Case {
    std::string name;
    int64_t id;
    std::string body;
    int status;
    std::string message;
  } cases[] = {
      {"failing market", id, R"({"code":"idt_u5x","roles":["finance"],"piyasalar":[{"code":"IDT_FAIL"}]})", 500,
       "Commit başarısız\n"},
      {"name of another user", id, R"({"code":"idt_u6","roles":["finance"]})", 500, "Header güncellenemedi\n"},
      {"bad body", id, R"({"roles":"sales"})", 400, "Geçersiz payload\n"},
      {"no such user", 999999, R"({"code":"idt_u_ghost","roles":["sales"],"piyasalar":[{"code":"IST"}]})", 404,
       "Kullanıcı bulunamadı\n"},
  };
  for (const auto& c : cases) {
    auto res = save(c.id, c.body);
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    EXPECT_EQ(res.body, c.message) << c.name;
  }
  // Finding idt_u5 still there proves that the rename to idt_u5x was undone along with the rest.
  EXPECT_EQ(count("SELECT count(*) FROM mk_dfusr WHERE username = 'idt_u5'"), 1);
  EXPECT_NE(detail(id).body.find(R"("roles":["sales"],"departments":null,"piyasalar":[{"code":"ANK","title":"Ankara"}])"),
            std::string::npos);
  // Looks for orphans: the save for a user that does not exist carried a valid role and market,
  // and neither may have been linked to 999999.
  EXPECT_EQ(count("SELECT (SELECT count(*) FROM dfrole_usr WHERE dfusr_id = 999999) + "
                  "(SELECT count(*) FROM dfusr_piyasa WHERE dfusr_id = 999999)"),
            0);
}

// A save that deactivates a user ends its sessions with the save; one that
// keeps it active leaves them.
TEST_F(UserAdmin, DeactivationRevokesTheRefreshTokens) {
  // open_after counts unrevoked tokens out of the two inserted for each user: 0 once saved
  // inactive, 2 when saved active.
  struct Case {
    std::string name, code;
    bool active;
    int64_t open_after;
  } cases[] = {
      {"saved inactive", "idt_u_off", false, 0},
      {"saved active", "idt_u_on", true, 2},
  };
  for (const auto& c : cases) {
    int64_t id = create(R"({"code":")" + c.code + R"(","is_active":true})");
    // The series number g is hashed together with a random value to give the two rows different
    // token hashes.
    pool().query("INSERT INTO mk_refresh_tokens (mk_user_id, token_hash, expires_at) "
                 "SELECT $1::bigint, md5(random()::text || g), now() + interval '1 day' FROM generate_series(1, 2) g",
                 {db::Param::i64(id)});
    // The code is sent unchanged and the flag is the only thing that differs between the two
    // cases.
    auto res = save(id, R"({"code":")" + c.code + R"(","is_active":)" + (c.active ? "true" : "false") + "}");
    EXPECT_EQ(res.effective_status(), 200) << c.name << ": " << res.body;
    EXPECT_EQ(count("SELECT count(*) FROM mk_refresh_tokens WHERE revoked_at IS NULL AND mk_user_id = " +
                    std::to_string(id)),
              c.open_after)
        << c.name;
  }
}

TEST_F(UserAdmin, OnlyAnAdministratorHandsOutOrTouchesTheAdministratorRole) {
  int64_t plain = create(R"({"code":"idt_u7","roles":["sales"]})");
  // Snapshots taken before the attempts; user 1000000 is a seeded administrator that the fixture
  // does not restore, so a change let through would stay in the database.
  const std::string admin_detail = detail(1000000).body;
  auto before_roles = pool().query("SELECT count(*) FROM dfrole_usr WHERE dfrole_id = 3").rows.at(0).int64(0);
  // Covers giving the role, taking it away, and editing an administrator whose roles stay as they
  // are, through creation, save and role replacement alike. Each must end in the same 403.
  struct Case {
    std::string name;
    RouteHandler handler;
    std::string method, id, body;
  } cases[] = {
      {"create an administrator", UserCreateRoute, "POST", "", R"({"code":"idt_u8","roles":["admin"]})"},
      {"make a user administrator", UserDetailRoute, "PUT", std::to_string(plain),
       R"({"code":"idt_u7","roles":["sales","admin"]})"},
      {"take the role from an administrator", UserDetailRoute, "PUT", "1000000", R"({"code":"admin","roles":["sales"]})"},
      {"edit an administrator keeping the role", UserDetailRoute, "PUT", "1000000",
       R"({"code":"admin","email":"evil@example.com","roles":["admin"]})"},
      {"replace roles", UpdateUserRolesHandler, "POST", std::to_string(plain), R"({"codes":["admin"]})"},
      {"replace an administrator's roles", UpdateUserRolesHandler, "POST", "1000000", R"({"codes":[]})"},
  };
  for (const auto& c : cases) {
    auto res = call(c.handler, c.method, "/api/users/x", c.body, {{"id", c.id}}, kUserAdmin);
    EXPECT_EQ(res.effective_status(), 403) << c.name;
    EXPECT_EQ(res.body, "forbidden\n") << c.name;
  }
  // Comparing the full detail catches the changed email as well as a changed role.
  EXPECT_EQ(detail(1000000).body, admin_detail);
  // Counts the holders of role 3 across all users, so a grant to a user other than the ones tried
  // would show too.
  EXPECT_EQ(pool().query("SELECT count(*) FROM dfrole_usr WHERE dfrole_id = 3").rows.at(0).int64(0), before_roles);
  EXPECT_EQ(count("SELECT count(*) FROM mk_dfusr WHERE username = 'idt_u8'"), 0);

  // Other saves of that caller go through; an administrator may do all of it.
  EXPECT_EQ(save(plain, R"({"code":"idt_u7","roles":["finance"]})", kUserAdmin).effective_status(), 200);
  EXPECT_EQ(save(plain, R"({"code":"idt_u7","roles":["admin"]})", kAdmin).effective_status(), 200);
  // The same caller changed this user's roles two lines earlier. It is refused now because the
  // user has become an administrator in between, so the stored roles of the target decide, not
  // only the requested ones.
  EXPECT_EQ(save(plain, R"({"code":"idt_u7","roles":["sales"]})", kUserAdmin).effective_status(), 403);
  create(R"({"code":"idt_u9","roles":["admin"]})", kAdmin);
}

TEST_F(UserAdmin, ListWithSearch) {
  // Two ERP accounts and two departments: a plain join over both would give four rows, where two
  // are expected.
  create(R"({"code":"idt_u_two","nebim_users":[{"username":"KEMAL"},{"username":"AYSE"}],)"
         R"("departments":[{"code":"SATIS"},{"code":"FINANS"}],"piyasalar":[{"code":"IZM"}],"roles":["sales"]})");
  // The search is appended as it stands, so callers pass non-ASCII text already percent-encoded.
  auto rows_of = [&](const std::string& search) {
    auto res = call(UserListRoute, "GET", "/api/users/list?search=" + search);
    EXPECT_EQ(res.effective_status(), 200);
    EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
    std::vector<std::string> out;
    auto doc = json::parse(res.body);
    for (const auto& v : doc.as_array()) out.push_back(boost::json::serialize(v));
    return out;
  };
  // Two ERP accounts: two rows; department and market names once each.
  auto rows = rows_of("idt_u_two");
  ASSERT_EQ(rows.size(), 2u);
  // Rows of one user are ordered by ERP user name, so AYSE comes first though KEMAL was sent
  // first.
  EXPECT_NE(rows[0].find(R"("nebim_username":"AYSE","user_group_code":"300","role_names":"sales")"), std::string::npos)
      << rows[0];
  EXPECT_NE(rows[1].find(R"("nebim_username":"KEMAL")"), std::string::npos);

  // The searches check case folding for Turkish letters, where dotted and dotless i are separate
  // letters with their own capitals. The search treats them as equal: ızmır has to find İzmir. Row
  // counts are lower bounds, as the seeded users decide the real number.
  struct Case {
    std::string search;
    std::string must_hold;  // a user name every row must be, or "" for none
    size_t min_rows;
  } cases[] = {
      {"%C4%B0%C5%9ELEM", "admin", 1},     // İŞLEM: department title Bilgi İşlem
      {"i%C5%9Flem", "admin", 1},          // işlem
      {"SATI%C5%9E", "", 5},               // SATIŞ finds Yurt İçi Satış (dotless ı)
      {"%C4%B1zm%C4%B1r", "", 2},          // ızmır finds İzmir
      {"ADM", "admin", 1},
      {"idt_no_such_user", "", 0},
  };
  for (const auto& c : cases) {
    rows = rows_of(c.search);
    EXPECT_GE(rows.size(), c.min_rows) << c.search;
    // With a minimum of 0 the check above holds for every result, so emptiness needs a check of
    // its own.
    if (c.min_rows == 0) EXPECT_TRUE(rows.empty()) << c.search;
    for (const auto& r : rows)
      if (!c.must_hold.empty()) EXPECT_NE(r.find("\"code\":\"" + c.must_hold + "\""), std::string::npos) << c.search;
  }
  // Without a search every user is listed, the one without links too.
  rows = rows_of("");
  EXPECT_GE(rows.size(), 9u);
}

TEST_F(UserAdmin, ReplaceListsOfAUserAndOfARole) {
  int64_t id = create(R"({"code":"idt_u10","roles":["sales"]})");
  const std::string uid = std::to_string(id);
  // Refusals shared by the replacement handlers: an id that is no positive number, and codes that
  // are not an array. The message names the user or the role, depending on whose list it is.
  struct Case {
    std::string name;
    RouteHandler handler;
    std::string id, body;
    int status;
    std::string message;
  } cases[] = {
      {"user id abc", UpdateUserRolesHandler, "abc", R"({"codes":[]})", 400, "Geçersiz user id\n"},
      {"role id abc", UpdateRoleDepartmentsHandler, "abc", R"({"codes":[]})", 400, "Geçersiz role id\n"},
      {"role id 0", UpdateRolePiyasalarHandler, "0", R"({"codes":[]})", 400, "Geçersiz role id\n"},
      {"codes as text", UpdateRolePiyasalarHandler, "900901", R"({"codes":"IST"})", 400, "Geçersiz payload\n"},
      {"roles as text", UpdateUserRolesHandler, uid, R"({"codes":"admin"})", 400, "Geçersiz payload\n"},
  };
  for (const auto& c : cases) {
    auto res = call(c.handler, "POST", "/x", c.body, {{"id", c.id}});
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    EXPECT_EQ(res.body, c.message) << c.name;
  }

  // Four codes end as one row: SATIS is trimmed, the blank one is skipped, the unknown one is
  // dropped and the repeated one is folded into the first.
  auto res = call(UpdateRoleDepartmentsHandler, "POST", "/x", R"({"codes":[" SATIS ","  ","IDT_NO_DEPT","SATIS"]})",
                  {{"id", "900901"}});
  EXPECT_EQ(res.body, "{\"success\":true}\n");
  res = call(UpdateRolePiyasalarHandler, "POST", "/x", R"({"codes":[" ist ","\t","IDT_FREE"]})", {{"id", "900901"}});
  EXPECT_EQ(res.effective_status(), 200);
  EXPECT_EQ(count("SELECT count(*) FROM dfrole_dprt WHERE dfrole_id = 900901"), 1);
  // Market codes are trimmed and blank ones skipped, but they are not checked against the known
  // markets and keep their case, so ist is stored in small letters.
  EXPECT_EQ(pool().query("SELECT string_agg(piyasa_code, ',' ORDER BY piyasa_code) FROM dfrole_piyasa "
                         "WHERE dfrole_id = 900901").rows.at(0).text(0),
            "IDT_FREE,ist");

  res = call(UpdateUserRolesHandler, "POST", "/x", R"({"codes":[" finance ","viewer","idt_none"]})", {{"id", uid}});
  EXPECT_EQ(res.body, "{\"success\":true}\n");
  res = call(UpdateUserRolesHandler, "POST", "/x", R"({"codes":[]})", {{"id", uid}});
  EXPECT_EQ(res.effective_status(), 200);
  // Two entries for two successful user role replacements: the creation, the refused requests and
  // the changes to a role's own lists added none.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].ActionType, "role_change");
  EXPECT_EQ(entries[0].ActionCategory, "user_admin");
  EXPECT_EQ(entries[0].ActionTarget, "/api/users/" + uid + "/roles");
  // Entries hold role ids, not codes; the user was created with sales alone, so 1 is the id of
  // sales. An emptied list is written as an empty array.
  EXPECT_EQ(*entries[0].ChangeBefore, R"({"roles":[1]})");
  EXPECT_EQ(*entries[1].ChangeAfter, R"({"roles":[]})");
  EXPECT_EQ(entries[1].TargetDfUsrID, id);
}

// A role's department and market lists read back in the body their
// replacement takes: what a save stored shows at once, and sending a read
// back changes nothing.
TEST_F(UserAdmin, RoleListsReadBackWhatTheReplacementStored) {
  // Reading the lists needs an existing role, as the 404 cases at the end show, so the test brings
  // its own.
  pool().query("INSERT INTO dfrole (id, code, title) VALUES (901201, 'idt_rolelists', 'IDT')");
  const std::vector<std::pair<std::string, std::string>> role = {{"id", "901201"}};
  auto get = [&](RouteHandler h) { return call(h, "GET", "/x", "", role).body; };
  auto post = [&](RouteHandler h, const std::string& body) {
    auto res = call(h, "POST", "/x", body, role);
    EXPECT_EQ(res.body, "{\"success\":true}\n") << body;
  };
  auto res = call(GetRoleDepartmentsHandler, "GET", "/x", "", role);
  EXPECT_EQ(res.effective_status(), 200);
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  // A role without rows reads back an empty array, not null, so the answer can be posted again as
  // it is.
  EXPECT_EQ(res.body, "{\"codes\":[]}\n");
  EXPECT_EQ(get(GetRolePiyasalarHandler), "{\"codes\":[]}\n");

  // Stored as the replacement stores them: trimmed, departments that exist
  // only, market codes unchecked; read back sorted.
  post(UpdateRoleDepartmentsHandler, R"({"codes":[" SATIS ","IDT_NO_DEPT","FINANS"]})");
  // IST and ist stay two codes, because market codes are compared with their case.
  post(UpdateRolePiyasalarHandler, R"({"codes":["IST"," ist ","IDT_FREE"]})");
  const std::string depts = get(GetRoleDepartmentsHandler), markets = get(GetRolePiyasalarHandler);
  EXPECT_EQ(depts, "{\"codes\":[\"FINANS\",\"SATIS\"]}\n");
  EXPECT_EQ(markets, "{\"codes\":[\"IDT_FREE\",\"IST\",\"ist\"]}\n");
  // A row marked not allowed is no part of the list.
  pool().query("UPDATE dfrole_piyasa SET is_allowed = false WHERE dfrole_id = 901201 AND piyasa_code = 'ist'");
  EXPECT_EQ(get(GetRolePiyasalarHandler), "{\"codes\":[\"IDT_FREE\",\"IST\"]}\n");

  // The body just read is posted unaltered, so reader and replacement must agree on the format.
  post(UpdateRoleDepartmentsHandler, depts);
  EXPECT_EQ(get(GetRoleDepartmentsHandler), depts);
  post(UpdateRoleDepartmentsHandler, R"({"codes":[]})");
  EXPECT_EQ(get(GetRoleDepartmentsHandler), "{\"codes\":[]}\n");

  // An unusable id is told apart from a role that is missing: 400 against 404, for both lists.
  struct Case {
    std::string name;
    RouteHandler handler;
    std::string id;
    int status;
    std::string body;
  } cases[] = {
      {"departments of role abc", GetRoleDepartmentsHandler, "abc", 400, "Geçersiz role id\n"},
      {"markets of role 0", GetRolePiyasalarHandler, "0", 400, "Geçersiz role id\n"},
      {"departments of a role that does not exist", GetRoleDepartmentsHandler, "901299", 404, "Rol bulunamadı\n"},
      {"markets of a role that does not exist", GetRolePiyasalarHandler, "901299", 404, "Rol bulunamadı\n"},
  };
  for (const auto& c : cases) {
    auto r = call(c.handler, "GET", "/x", "", {{"id", c.id}});
    EXPECT_EQ(r.effective_status(), c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
  }
}

TEST_F(UserAdmin, LookupsAndTheirEmptyForm) {
  auto res = call(GetNebimUserLookupRoute, "GET", "/x");
  EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8");
  // Inactive accounts and accounts without a group are not offered.
  EXPECT_EQ(res.body.find("DEPO"), std::string::npos);
  EXPECT_EQ(res.body.find("ENTEGRASYON"), std::string::npos);
  // The raw string needs the delimiter j because the text itself contains a closing parenthesis
  // followed by a quote, which would end a plain one.
  EXPECT_NE(res.body.find(R"j({"label":"AYSE (300)","user_group_code":"300","value":"AYSE"})j"), std::string::npos);
  res = call(GetRolesHandler, "GET", "/x");
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json; charset=utf-8");
  EXPECT_NE(res.body.find(R"({"id":3,"code":"admin","title":"Sistem Yöneticisi"})"), std::string::npos);
  res = call(GetDepartmentsHandler, "GET", "/x");
  EXPECT_EQ(res.body.find("PERAKENDE"), std::string::npos);

  // Lists over tables without a usable row answer null.
  auto active_off = [&](const char* table, const char* key) {
    // RETURNING lists only the rows that were active until now. Switching exactly those back on
    // keeps rows that were inactive before, such as the ERP account DEPO, as they were.
    auto rs = pool().query(fmt::format("UPDATE {} SET is_active = false WHERE is_active RETURNING {}::text", table, key));
    std::vector<std::string> keys;
    for (const auto& row : rs.rows) keys.push_back(row.text(0));
    return keys;
  };
  auto active_on = [&](const char* table, const char* key, const std::vector<std::string>& keys) {
    // Keys are compared as text so that one helper serves both the id columns and the market code.
    pool().query(fmt::format("UPDATE {} SET is_active = true WHERE {}::text = ANY($1::text[])", table, key),
                 {db::Param::text_array(keys)});
  };
  auto depts = active_off("mk_dprt", "id");
  auto markets = active_off("mk_sales_piy", "code");
  auto nebim = active_off("mk_nebim_user", "id");
  RouteHandler empty[] = {GetDepartmentsHandler, GetPiyasalarHandler, GetDepartmentLookupRoute, GetPiyasaLookupRoute,
                          GetNebimUserLookupRoute};
  std::vector<std::string> bodies;
  // Answers are only collected here and compared after the tables are active again, so the shared
  // rows are switched off for as short a time as possible.
  for (auto h : empty) bodies.push_back(call(h, "GET", "/x").body);
  active_on("mk_dprt", "id", depts);
  active_on("mk_sales_piy", "code", markets);
  active_on("mk_nebim_user", "id", nebim);
  // A failure prints the index, which is the handler's position in the array above.
  for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i], "null\n") << i;
}

}  // namespace
}  // namespace korvel::users
