// The login service without HTTP: each outcome from the cases that lead to
// it, what the route makes of each outcome for the failed-login limits,
// and the route's answer to a failure nobody expects.
#include "users/login.h"
#include "users/login_handler.h"
#include "users/password.h"

#include "app/route_table.h"
#include "auditlog/activity_log.h"
#include "auth/login_throttle.h"
#include "auth/password_lane.h"
#include "auth/token.h"
#include "db/pg.h"
#include "http/failure_guard.h"
#include "support/capture_log.h"
#include "support/lane_blocker.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel::users {
namespace {
using namespace std::chrono_literals;
using Kind = LoginOutcome::Kind;

// Clears by name prefix and id range, not by remembered ids, so rows left by an interrupted run go
// too. The role links are found through mk_dfusr and must be deleted before its rows.
void clear_users(db::PgPool& pool) {
  // In SQL the pattern reads ils\_%, where the backslash makes the underscore a plain character
  // instead of a wildcard.
  pool.query("DELETE FROM dfrole_usr WHERE dfusr_id IN (SELECT id FROM mk_dfusr WHERE lower(username) LIKE 'ils\\_%')");
  pool.query("DELETE FROM mk_dfusr WHERE lower(username) LIKE 'ils\\_%'");
  pool.query("DELETE FROM dfusr WHERE id BETWEEN 900201 AND 900209");
}

// Calls Login directly and looks at the LoginOutcome, so no status or header stands between a test
// and the result. Older users live in dfusr with plain-text passwords, application users in
// mk_dfusr with bcrypt hashes.
class LoginService : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    // Set before testing::deps() below takes its settings, since the token check later reads the
    // same variable.
    setenv("JWT_SECRET", "login-service-test-secret-0123", 1);
    clear_users(pool());
    // Fixed ids let the tests ask for a migrated row by number, as a migration keeps the older id.
    pool().query(
        "INSERT INTO dfusr (id, code, upass, email, is_active, dfrole_id) VALUES "
        "(900201, 'ils_legacy', 'Legacy.Pass1', NULL, true, 1), "
        "(900202, 'ils_legacy_off', 'Legacy.Pass2', NULL, false, 1), "
        "(900203, 'ils_legacy_long', $1, NULL, true, 1)",
        {db::Param::str(kLongPassword)});
    pool().query(
        "INSERT INTO mk_dfusr (username, is_active, password_hash) VALUES "
        "('ils_app', true, crypt('App.Pass1', gen_salt('bf', 4))), "
        "('ils_app_off', false, crypt('Off.Pass1', gen_salt('bf', 4)))");
    // The id of ils_app comes from the table, so the link selects it by name. ils_legacy gets no
    // link on purpose.
    pool().query("INSERT INTO dfrole_usr (dfusr_id, dfrole_id) SELECT id, 1 FROM mk_dfusr WHERE username = 'ils_app'");
    deps = testing::deps();
  }
  void TearDown() override {
    // The writer is shared by the whole process and needs no database, so the observer is removed
    // even after a skip. One left behind would be called in later tests.
    testing::activity()->SetObserverForTests(nullptr);
    if (testing::app_db()) clear_users(pool());
  }
  db::PgPool& pool() { return *testing::app_db(); }
  // gone is handed to Login as its question whether the client has left; by default it is an empty
  // function.
  LoginOutcome login(const std::string& user, const std::string& pw, std::function<bool()> gone = {}) {
    return Login(deps, user, pw, gone);
  }

  // Matches the plain-text older password, but cannot be hashed (bcrypt
  // reads at most 72 bytes).
  static inline const std::string kLongPassword = "Long.Pass1" + std::string(70, 'x');
  // Tests replace single members, such as the lane or the pool, before they call login.
  AppDeps deps;
};

TEST_F(LoginService, OkCarriesUserTokenPermissionsAndRefreshCookie) {
  auto out = login("ils_app", "App.Pass1");
  // An assertion rather than an expectation: the result is only worth reading when the kind is ok,
  // and the error text explains a failure.
  ASSERT_EQ(out.kind, Kind::ok) << out.error;
  EXPECT_EQ(out.result.user.Username, "ils_app");
  EXPECT_EQ(out.result.user.RoleID, 1);
  EXPECT_EQ(out.result.user.RoleCode, "sales");
  // Reads the token back with the secret from SetUp, which shows that Login signed with the
  // configured one.
  EXPECT_EQ(auth::ValidateToken(out.result.token, testing::jwt_secret())->Username, "ils_app");
  EXPECT_TRUE(out.result.permissions.has_value());
  EXPECT_TRUE(out.result.refresh_cookie.starts_with("mk_refresh=")) << out.result.refresh_cookie;
  EXPECT_TRUE(out.error.empty());

  // An older user: migrated, with its role found through dfrole_usr (none here).
  out = login("ils_legacy", "Legacy.Pass1");
  ASSERT_EQ(out.kind, Kind::ok) << out.error;
  // The migrated user keeps its dfusr id, and has to choose a new password.
  EXPECT_EQ(out.result.user.ID, 900201);
  EXPECT_TRUE(out.result.user.ForcePasswordChange);
}

// Five different causes end in one kind, so a caller cannot tell an unknown name from a wrong
// password or an inactive user.
TEST_F(LoginService, BadCredentials) {
  struct Case {
    std::string name, user, password;
  } cases[] = {
      {"inactive application user", "ils_app_off", "Off.Pass1"},
      {"wrong password", "ils_app", "App.Pass2"},
      {"inactive older user", "ils_legacy_off", "Legacy.Pass2"},
      {"older user, wrong password", "ils_legacy", "Legacy.Pass9"},
      {"unknown user", "ils_nobody", "x"},
  };
  for (const auto& c : cases) {
    auto out = login(c.user, c.password);
    EXPECT_EQ(out.kind, Kind::bad_credentials) << c.name;
    EXPECT_TRUE(out.result.token.empty()) << c.name;
  }
  // Nothing was migrated on the way.
  EXPECT_TRUE(pool().query("SELECT 1 FROM mk_dfusr WHERE id IN (900201, 900202)").empty());
}

// Every refused login makes exactly one bcrypt comparison, and makes it in
// the password lane, whether or not a hash of the user's was there to
// compare with: the time of a refusal does not tell an unknown name from
// an inactive user, a user without a password or a wrong password.
TEST_F(LoginService, EveryRefusedLoginCostsOneBcryptComparisonInTheLane) {
  pool().query(
      "INSERT INTO dfusr (id, code, upass, email, is_active, dfrole_id) VALUES "
      "(900204, 'ils_nohash_off', 'Legacy.Pass4', NULL, false, 1), "
      "(900205, 'ils_legacy_bc', crypt('Legacy.Pass5', gen_salt('bf', 4)), NULL, true, 1)");
  pool().query(
      "INSERT INTO mk_dfusr (id, username, is_active, password_hash) VALUES (900204, 'ils_nohash_off', true, NULL)");
  pool().query("INSERT INTO mk_dfusr (username, is_active, password_hash) VALUES ('ils_nohash', true, NULL)");
  struct Case {
    std::string name, user, password;
  } cases[] = {
      {"unknown name", "ils_nobody", "Any.Pass1"},
      {"inactive application user", "ils_app_off", "Off.Pass1"},
      {"no password, no older row", "ils_nohash", "Any.Pass1"},
      {"no password, inactive older row", "ils_nohash_off", "Legacy.Pass4"},
      {"inactive older user", "ils_legacy_off", "Legacy.Pass2"},
      {"wrong password", "ils_app", "App.Pass2"},
      {"older user, wrong plain-text password", "ils_legacy", "Legacy.Pass9"},
      {"older user, wrong bcrypt password", "ils_legacy_bc", "Legacy.Pass9"},
      {"older user, blank password", "ils_legacy", "   "},
  };
  for (const auto& c : cases) {
    uint64_t before = BcryptComparisons();
    EXPECT_EQ(login(c.user, c.password).kind, Kind::bad_credentials) << c.name;
    EXPECT_EQ(BcryptComparisons() - before, 1u) << c.name;
  }

  // With the lane's thread held, each of them waits for the lane and gives
  // up as busy, like a login whose hash is at hand.
  deps.password_lane = std::make_shared<auth::PasswordLane>(
      auth::PasswordLane::Options{.threads = 1, .queue = 1, .max_wait = 50ms});
  testing::Blocker holder(*deps.password_lane);
  for (const auto& c : cases) {
    uint64_t before = BcryptComparisons();
    EXPECT_EQ(login(c.user, c.password).kind, Kind::busy) << c.name;
    EXPECT_EQ(BcryptComparisons(), before) << c.name;
  }
}

TEST_F(LoginService, BusyWhenTheLaneIsSaturatedOrTheClientLeft) {
  // One thread and no queue: while a holder has the thread, a login finds no room and does not use
  // the 10 s of max_wait.
  deps.password_lane = std::make_shared<auth::PasswordLane>(
      auth::PasswordLane::Options{.threads = 1, .queue = 0, .max_wait = 10s});
  {
    // The inner block ends the holder before the later logins, the last of which needs the thread
    // to succeed.
    testing::Blocker holder(*deps.password_lane);
    EXPECT_EQ(login("ils_app", "App.Pass1").kind, Kind::busy);
    EXPECT_EQ(login("ils_legacy", "Legacy.Pass1").kind, Kind::busy);
  }
  // The lane is free again, so busy now comes from the client that left.
  EXPECT_EQ(login("ils_app", "App.Pass1", [] { return true; }).kind, Kind::busy);
  EXPECT_TRUE(pool().query("SELECT 1 FROM mk_dfusr WHERE id = 900201").empty()) << "no migration took place";
  // The same lane and user succeed once neither reason holds.
  EXPECT_EQ(login("ils_app", "App.Pass1").kind, Kind::ok);
}

TEST_F(LoginService, ErrorsCarryTheirAnswer) {
  // The password has 10 + 70 = 80 bytes. It equals the stored text, so the check passes, but the
  // hash for the migration fails at the 72-byte limit. The outcome is thus an error and not
  // bad_credentials.
  auto out = login("ils_legacy_long", kLongPassword);
  EXPECT_EQ(out.kind, Kind::error);
  EXPECT_EQ(out.error, "Şifre üretilemedi");

  // The application database is gone: nothing listens on the pool's port.
  int port = testing::free_port();
  // free_port has closed its socket, so connections to the port are refused; connect_timeout
  // bounds the wait in any case. Only deps.pg changes, and pool() still reaches the real database
  // for TearDown.
  deps.pg = db::PgPool::open("host=127.0.0.1 port=" + std::to_string(port) + " user=postgres dbname=x connect_timeout=2",
                             db::app_pool_options());
  // Has to exist before the login whose lines it captures.
  testing::CaptureLog log;
  out = login("ils_app", "App.Pass1");
  EXPECT_EQ(out.kind, Kind::error);
  EXPECT_EQ(out.error, "Giriş yapılamadı");
  EXPECT_TRUE(log.has_err("❌ mk_dfusr lookup error: ")) << "the log says why";
}

TEST_F(LoginService, LogLinesOfAMigrationInTheirOrder) {
  testing::CaptureLog log;
  ASSERT_EQ(login("ils_legacy", "Legacy.Pass1").kind, Kind::ok);
  // hash_len is 0 because no mk_dfusr row exists yet, and upass_len is 12 for the twelve
  // characters of Legacy.Pass1.
  const char* expected[] = {
      "🔎 LOGIN DEBUG | mk_user_found=false err=mk_user not found hash_len=0",
      "🟡 LEGACY LOGIN PATH: ils_legacy",
      "🟡 LEGACY LOGIN QUERY HIT: ils_legacy",
      "🧪 LEGACY USER FOUND id=900201 upass_len=12",
      "🟡 LEGACY USER id=900201 upass_len=12",
      "🧪 LOGIN RESPONSE USER DEBUG",
      "🧪 user.ID        = 900201",
      "🧪 user.IsActive  = true",
  };
  auto lines = log.err();
  // at only moves forward, so a line that comes too early is not found again. Other lines may
  // stand in between. After one miss at stays at the end, and the remaining expectations fail as
  // well.
  size_t at = 0;
  for (const char* want : expected) {
    while (at < lines.size() && lines[at].find(want) == std::string::npos) ++at;
    EXPECT_LT(at, lines.size()) << "missing or out of order: " << want;
  }
}

// The limits learn from the outcome, never from the answer's status.
TEST(LoginLimitMapping, BadCredentialsCountAndSuccessClears) {
  // With max_per_user = 2 the count runs 1 after the failure, 0 after the success and 1 after the
  // next failure. Busy and error leave it at 1, and the last failure brings it to 2, which blocks.
  auth::LoginThrottle throttle(auth::LoginThrottle::Options{.max_per_address = 100, .max_per_user = 2, .window = 300s});
  const std::string from = "10.9.3.1";
  auto bad = LoginOutcome::BadCredentials();
  RecordLoginOutcome(&throttle, from, "ayse", bad);
  EXPECT_FALSE(throttle.blocked(from, "ayse"));
  RecordLoginOutcome(&throttle, from, "ayse", LoginOutcome::Ok({}));
  RecordLoginOutcome(&throttle, from, "ayse", bad);
  EXPECT_FALSE(throttle.blocked(from, "ayse")) << "the success cleared the first failure";
  // Busy and error outcomes say nothing about the password.
  RecordLoginOutcome(&throttle, from, "ayse", LoginOutcome::Busy());
  RecordLoginOutcome(&throttle, from, "ayse", LoginOutcome::Error("Giriş yapılamadı"));
  EXPECT_FALSE(throttle.blocked(from, "ayse"));
  RecordLoginOutcome(&throttle, from, "ayse", bad);
  EXPECT_TRUE(throttle.blocked(from, "ayse"));
  RecordLoginOutcome(nullptr, from, "ayse", bad);  // no limits: nothing to record
}

// Public routes are behind the failure guard too: a failure the login does
// not expect (here the activity log refusing the migration's entry) is
// answered 500 instead of dropping the connection.
TEST_F(LoginService, UnexpectedFailureOfTheRouteAnswers500) {
  // The row is taken from the real route table, so the test covers the handler and the public flag
  // the service uses.
  const app::RouteRow* row = nullptr;
  for (const auto& r : app::route_table())
    if (r.path == "/api/auth/login" && r.method == "POST") row = &r;
  // Stops the test before the null row would be dereferenced.
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->is_public);
  // Bound as InitRoutes binds a public route.
  http::Handler route = http::FailureGuard(bind_handler(deps, row->handler));

  // The observer throws in the middle of the login. It takes an older user to get there, because
  // the migration writes the activity entry.
  testing::activity()->SetObserverForTests([](const auditlog::ActivityLog&) { throw std::runtime_error("activity log refused"); });
  testing::CaptureLog log;
  auto req = http::make_request("POST", "/api/auth/login", R"({"username":"ils_legacy","password":"Legacy.Pass1"})");
  http::Response res;
  route(req, res);
  EXPECT_EQ(res.effective_status(), 500);
  EXPECT_EQ(res.body, "internal server error\n");
  // The failed login must hand out no refresh cookie along with the 500.
  EXPECT_FALSE(res.headers.has("Set-Cookie"));
  EXPECT_TRUE(log.has_err("🔥 PANIC POST /api/auth/login"));
}

}  // namespace
}  // namespace korvel::users
