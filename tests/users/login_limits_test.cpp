// Logins under pressure: failed-login limits answer 429, and a password
// lane with no room answers 503 at once instead of holding a worker.
#include "users/login_handler.h"

#include "auth/login_throttle.h"
#include "auth/password_lane.h"
#include "db/pg.h"
#include "support/lane_blocker.h"
#include "support/test_env.h"

#include <gtest/gtest.h>


namespace korvel::users {
namespace {
using namespace std::chrono_literals;

// The tests share the pool and one seeded user, while the fixture object and its deps are new for
// each test. A throttle or lane that a test puts into deps therefore takes its counts away with
// it.
class LoginLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip returns from SetUp here, before the first use of the pool, and the test body does not
    // run.
    KORVEL_REQUIRE_APP_DB();
    // Has to come before testing::deps(), which reads the settings from the environment at that
    // moment.
    setenv("JWT_SECRET", "identity-test-secret-0123456789", 1);
    clear();
    // Cost 4 is the lowest bcrypt takes, which keeps hashing short next to the times measured
    // below.
    pool().query(
        "INSERT INTO mk_dfusr (username, email, is_active, password_hash) "
        "VALUES ('idl_user', NULL, true, crypt('Lim.Pass7', gen_salt('bf', 4)))");
    deps = testing::deps();
  }
  void TearDown() override {
    // TearDown runs after a skip too, and pool() would then dereference a null pointer.
    if (testing::app_db()) clear();
  }
  void clear() {
    pool().query("DELETE FROM mk_dfusr WHERE username = 'idl_user'");
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // The JSON is put together without escaping, so user and pw must hold no quotes or backslashes.
  // from is an address with a port, as a connection would give it.
  http::Response login(const std::string& user, const std::string& pw, const std::string& from) {
    auto req = http::make_request("POST", "/api/auth/login",
                                  R"({"username":")" + user + R"(","password":")" + pw + R"("})");
    req.remote_addr = from;
    http::Response res;
    testing::handle(LoginHandler, deps, req, res);
    return res;
  }

  AppDeps deps;
};

// Two limits are tried in turn: two failures per name and address, then four per address. The
// ports differ between calls, so a count kept per port would never reach either limit.
TEST_F(LoginLimits, RepeatedFailuresAreRefusedWith429) {
  deps.login_throttle = std::make_shared<auth::LoginThrottle>(
      auth::LoginThrottle::Options{.max_per_address = 4, .max_per_user = 2, .window = 300s});
  const std::string refused = "Çok fazla başarısız giriş denemesi, lütfen daha sonra tekrar deneyin\n";

  EXPECT_EQ(login("idl_user", "wrong", "10.9.0.1:4000").status, 401);
  EXPECT_EQ(login("IDL_USER", "wrong", "10.9.0.1:4001").status, 401);
  // The failures as idl_user and IDL_USER add up to max_per_user = 2, so letter case makes no
  // second name and this third try is refused.
  auto res = login("idl_user", "Lim.Pass7", "10.9.0.1:4002");
  EXPECT_EQ(res.status, 429) << "even the right password, once the name is locked from this address";
  EXPECT_EQ(res.body, refused);
  // The full window of 300 s, in seconds.
  EXPECT_EQ(res.headers.get("Retry-After"), "300");
  EXPECT_EQ(res.send_after, std::chrono::milliseconds(deps.settings->refused_login_pause_ms))
      << "a client that retries at once is held back";

  EXPECT_EQ(login("idl_user", "Lim.Pass7", "10.9.0.2:4000").effective_status(), 200) << "other address";

  // Four failures from one address under different names lock the address.
  for (const char* name : {"idl_a", "idl_b", "idl_c", "idl_d"})
    EXPECT_EQ(login(name, "wrong", "[fd00::7]:1").status, 401) << name;
  // idl_user has no failure from this address, so only the address count, now 4 of 4, can refuse
  // it.
  EXPECT_EQ(login("idl_user", "Lim.Pass7", "[fd00::7]:2").status, 429);
}

TEST_F(LoginLimits, SuccessClearsTheNamesCount) {
  // With 100 failures allowed per address, only the limit on the name can refuse here.
  deps.login_throttle = std::make_shared<auth::LoginThrottle>(
      auth::LoginThrottle::Options{.max_per_address = 100, .max_per_user = 2, .window = 300s});
  EXPECT_EQ(login("idl_user", "wrong", "10.9.1.1:1").status, 401);
  EXPECT_EQ(login("idl_user", "Lim.Pass7", "10.9.1.1:1").effective_status(), 200);
  // The count goes 1, 0, 1, 0. Without the reset by the first success this failure would be the
  // second, and the login after it would get 429.
  EXPECT_EQ(login("idl_user", "wrong", "10.9.1.1:1").status, 401);
  EXPECT_EQ(login("idl_user", "Lim.Pass7", "10.9.1.1:1").effective_status(), 200);
}

// The lane's only thread is held; a login either finds no room (503 at
// once) or waits its limit for a start (503 after it). Neither counts as
// a failed login.
TEST_F(LoginLimits, LoginsThatCannotBeHashedSoonGet503) {
  // at_least and at_most bound the time one login may take. With queue 0 the lane would allow a
  // wait of 10 s, so an answer within 1 s shows that no wait took place.
  struct Case {
    size_t queue;
    std::chrono::milliseconds max_wait, at_least, at_most;
  } cases[] = {
      {0, 10s, 0ms, 1s},       // no room at all
      {1, 300ms, 300ms, 3s},   // room, but no start in time
  };
  for (const auto& c : cases) {
    deps.password_lane = std::make_shared<auth::PasswordLane>(
        auth::PasswordLane::Options{.threads = 1, .queue = c.queue, .max_wait = c.max_wait});
    // One failure would lock both name and address. If a 503 counted as one, the second round of
    // the loop would get 429.
    deps.login_throttle = std::make_shared<auth::LoginThrottle>(
        auth::LoginThrottle::Options{.max_per_address = 1, .max_per_user = 1, .window = 300s});
    testing::Blocker holder(*deps.password_lane);
    for (int i = 0; i < 2; ++i) {
      auto begin = std::chrono::steady_clock::now();
      auto res = login("idl_user", "Lim.Pass7", "10.9.2.1:1");
      auto took = std::chrono::steady_clock::now() - begin;
      EXPECT_EQ(res.status, 503) << c.queue;
      EXPECT_EQ(res.body, "Sunucu yoğun, lütfen birkaç saniye sonra tekrar deneyin\n");
      EXPECT_EQ(res.headers.get("Retry-After"), "5");
      EXPECT_EQ(res.send_after, std::chrono::milliseconds(deps.settings->refused_login_pause_ms)) << c.queue;
      EXPECT_GE(took, c.at_least) << c.queue;
      EXPECT_LT(took, c.at_most) << c.queue;
    }
    // The outcome is awaited so that the holder's job is over before the next login; with queue 0
    // a thread still busy would mean another 503.
    holder.release_now();
    holder.outcome.wait();
    auto ok = login("idl_user", "Lim.Pass7", "10.9.2.1:1");
    EXPECT_EQ(ok.effective_status(), 200) << c.queue;
    EXPECT_EQ(ok.send_after.count(), 0) << "answers that are not refusals go out at once";
  }
}

TEST_F(LoginLimits, LoginOfAClientThatLeftDoesNoWork) {
  // Nothing occupies this lane, so the 503 can only come from client_gone.
  deps.password_lane = std::make_shared<auth::PasswordLane>(auth::PasswordLane::Options{});
  auto req = http::make_request("POST", "/api/auth/login", R"({"username":"idl_user","password":"Lim.Pass7"})");
  req.ctx.client_gone = [] { return true; };
  http::Response res;
  testing::handle(LoginHandler, deps, req, res);
  EXPECT_EQ(res.status, 503);
  // SetUp inserted the row without a last_login_at, so a value here would come from this login.
  auto rs = pool().query("SELECT last_login_at IS NULL FROM mk_dfusr WHERE username = 'idl_user'");
  EXPECT_EQ(rs.rows.at(0).text(0), "t") << "no login took place";
}

}  // namespace
}  // namespace korvel::users
