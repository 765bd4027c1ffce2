// The authorisation caches: what they keep, how long, and every way a
// change reaches them (an administrator's save, a database notification,
// the time limit alone), against the test database.
#include "authz/cache_listener.h"
#include "authz/permission_admin_handlers.h"
#include "authz/piyasa_cache.h"
#include "authz/user_state.h"
#include "authz/route_decision_cache.h"
#include "authz/route_guard.h"
#include "authz/timed_cache.h"

#include "auth/claims.h"
#include "base/metrics.h"
#include "db/pg.h"
#include "support/capture_log.h"
#include "support/seated_user.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvel::authz {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// The cache itself

TEST(TimedCache, KeepsEntriesWithinTheirLimits) {
  // The limits are given as time to live first, then number of entries: 60 ms and 3. Ten stores
  // therefore pass the size limit several times.
  TimedCache<int, int> cache("idt", {std::chrono::milliseconds(60), 3});
  for (int i = 0; i < 10; ++i) {
    // Store wants the ticket of a read, even where there is no database behind it. Taking it in
    // the same call means nothing can come between the two, so each value is accepted.
    cache.Store(i, i, cache.BeginRead());
    EXPECT_LE(cache.Size(), 3u) << "after storing " << i;
  }
  // The newest entry survives a full cache's emptying.
  EXPECT_EQ(cache.Find(9), 9);
  // 80 ms is past the 60 ms limit even for the entry stored last.
  std::this_thread::sleep_for(80ms);
  EXPECT_FALSE(cache.Find(9)) << "expired entries are not found";

  TimedCache<int, int> off("idt", {std::chrono::milliseconds(0), 3});
  off.Store(1, 1, off.BeginRead());
  EXPECT_FALSE(off.Find(1)) << "a ttl of 0 keeps nothing";
}

// The race of a slow read with an invalidation: a request reads the old row, the row changes and
// the cache is cleared, and only then does the request store what it read. Kept, the old value
// would outlive the clearing that was meant to remove it. The ticket from BeginRead lets Store
// notice this.
TEST(TimedCache, AReadBegunBeforeAClearStoresNothing) {
  struct Case {
    const char* name;
    void (*between)(TimedCache<int, int>&);  // runs while the read is "in the database"
    bool kept;
  } cases[] = {
      {"nothing in between", [](TimedCache<int, int>&) {}, true},
      {"everything cleared", [](TimedCache<int, int>& c) { c.ClearAll(); }, false},
      {"the key erased", [](TimedCache<int, int>& c) { c.Erase(1); }, false},
      {"the cache became usable again", [](TimedCache<int, int>& c) { c.SetUsable(true); }, false},
      {"the cache went out of use", [](TimedCache<int, int>& c) { c.SetUsable(false); }, false},
  };
  for (const auto& c : cases) {
    TimedCache<int, int> cache("idt");
    // The ticket must be taken before the step in between runs. Taken after it, every case would
    // look like the first one.
    auto ticket = cache.BeginRead();
    c.between(cache);
    cache.Store(1, 42, ticket);
    // Size is asked rather than Find, so a value that was held but merely not handed out would
    // fail here as well.
    EXPECT_EQ(cache.Size(), c.kept ? 1u : 0u) << c.name;
  }
}

// ---------------------------------------------------------------------------
// The route guard with its caches

constexpr int64_t kUser = 900991;
// The same number as the user's is harmless, since the two are ids of different tables. Some
// statements further down write 900991 out in their SQL, so they have to change together with
// these constants.
constexpr int64_t kRole = 900991;
const std::string kTemplate = "/api/idt-cache/{id}";
const std::string kModule = "idt_cache";

class AuthzCache : public ::testing::Test {
 protected:
  // The rows are cleared before they are inserted, because a run that was broken off leaves its
  // own behind in the shared test database.
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    clear();
    testing::SeatUser(pool(), {kUser, kRole, "", {"IDT_D"}});
    // Only GET is registered for this template, which leaves POST on the same path as the case of
    // an unregistered route.
    pool().query("INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES ($1, 'GET', $2, 'view')",
                 {db::Param::str(kTemplate), db::Param::str(kModule)});
    pool().query("INSERT INTO mk_sys_role_permissions (role_id, module_code, action, allowed) VALUES ($1, $2, 'view', true)",
                 {db::Param::i64(kRole), db::Param::str(kModule)});
    pool().query("INSERT INTO dfusr_piyasa (dfusr_id, piyasa_code, is_allowed) VALUES ($1, 'IDT_M1', true)",
                 {db::Param::i64(kUser)});
  }
  void TearDown() override {
    // The listener ends first, so the clean-up's own deletes are not made under a running listener
    // of this test.
    listener.reset();
    // GoogleTest calls TearDown even when SetUp stopped early, so the database has to be checked
    // for again before it is used.
    if (testing::app_db()) {
      clear();
      testing::UnseatUser(pool(), kUser);
    }
  }
  void clear() {
    pool().query("DELETE FROM mk_sys_routes WHERE path = $1", {db::Param::str(kTemplate)});
    pool().query("DELETE FROM mk_sys_role_permissions WHERE role_id = $1", {db::Param::i64(kRole)});
    pool().query("DELETE FROM mk_sys_user_permissions WHERE user_id = $1", {db::Param::i64(kUser)});
    pool().query("DELETE FROM dfusr_piyasa WHERE dfusr_id = $1", {db::Param::i64(kUser)});
  }
  db::PgPool& pool() { return *testing::app_db(); }

  // The service's own set-up: caches used only while the listener listens.
  void listen(db::PgListenerOptions options = {}) {
    // A failing ASSERT leaves only this function, not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on without a listener.
    listener = SetUpAuthzCaches(deps, testing::env_or_empty("TEST_POSTGRES_CONN"), CacheLimits{}, options);
    // A change made before the listener is connected would bring no notification, so a test may
    // start only once it is listening.
    ASSERT_TRUE(eventually(5s, [&] { return listener->Listening(); }));
  }

  // The user, role and department have to match what SetUp seats and grants, since the guard is
  // given these claims with each request.
  static std::shared_ptr<const auth::Claims> caller() {
    auto c = std::make_shared<auth::Claims>();
    c->ID = kUser;
    c->RoleID = kRole;
    c->RoleCode = "sales";
    c->DepartmentCodes = std::vector<std::string>{"IDT_D"};
    return c;
  }

  // What one request left behind. The markets stay empty when the guard refuses, because only the
  // handler behind it fills them in.
  struct Outcome {
    int status;
    std::string body;
    std::vector<std::string> log;
    std::optional<std::vector<std::string>> markets;
  };
  // Sends one request through a newly built guard. Whatever is remembered from one call to the
  // next therefore lives in the caches of deps. A pool given as over replaces only the database
  // connection; the caches stay the same.
  Outcome run(const std::string& method = "GET", std::shared_ptr<db::PgPool> over = nullptr) {
    std::optional<std::vector<std::string>> markets;
    auto guard = AuthzGuardByRoute(over ? over : deps.pg, deps.piyasa_cache, deps.route_cache, deps.user_standings,
                                   [&](http::Request& r, http::Response& s) {
                                     markets = r.ctx.piyasa_codes;
                                     s.status = 200;
                                   });
    auto req = http::make_request(method, "/api/idt-cache/7");
    // No router runs here, so the template it would have matched is set by hand. The guard looks
    // up the route by this template, not by the path with the 7 in it.
    req.ctx.route_template = kTemplate;
    req.ctx.claims = caller();
    http::Response res;
    testing::CaptureLog log;
    guard(req, res);
    return {res.effective_status(), res.body, log.err(), markets};
  }

  // Polls every 5 ms and asks once more after the deadline, so a condition that came true during
  // the last sleep still counts.
  template <typename Pred>
  static bool eventually(std::chrono::milliseconds deadline, Pred pred) {
    auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
      if (pred()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return pred();
  }

  // Repeats the request until it is refused (at most deadline after the
  // change); returns how long after the change the last request that was
  // still allowed began (0 when none was).
  std::optional<std::chrono::milliseconds> stale_for(Clock::time_point changed, std::chrono::milliseconds deadline,
                                                     int refused_status, const std::string& refused_body) {
    // An example: requests begun 3 ms and 8 ms after the change are allowed and the one begun at
    // 13 ms is refused, so the result is 8 ms.
    std::chrono::milliseconds last_allowed{0};
    while (Clock::now() < changed + deadline) {
      // The start of the request counts, not its end. A slow request would otherwise make the old
      // answer seem to have lasted longer than it did.
      auto started = Clock::now();
      auto out = run();
      // Status and body must both match, because different refusals share the status 403. Any
      // other refusal fails the check for 200 below and the loop goes on.
      if (out.status == refused_status && out.body == refused_body) return last_allowed;
      EXPECT_EQ(out.status, 200);
      last_allowed = std::chrono::duration_cast<std::chrono::milliseconds>(started - changed);
      std::this_thread::sleep_for(2ms);
    }
    // No refusal came within the deadline. This is kept apart from 0, which means that the very
    // first request was refused.
    return std::nullopt;
  }

  AppDeps deps = testing::deps();
  // Declared after deps, so it is destroyed before the caches that deps holds on to.
  std::unique_ptr<db::PgListener> listener;
};

// Each case is sent twice from an empty cache: the first request reads the database, the second is
// answered from what was kept. A caller or someone reading the log must not be able to tell them
// apart.
TEST_F(AuthzCache, CachedAnswersAndLogLinesAreTheUncachedOnes) {
  struct Case {
    const char* name;
    const char* method;
    bool allowed;
    int status;
    std::string body;
    std::string line;  // the guard's own line
  } cases[] = {
      {"allowed", "GET", true, 200, "", "  ↳ ROLE DEFAULT = true"},
      {"denied", "GET", false, 403, "forbidden\n", "⛔ AUTHZ: denied user=900991 idt_cache:view"},
      {"not registered", "POST", true, 403, "route permission not found\n",
       "❌ AUTHZ: route not registered: POST /api/idt-cache/{id}"},
  };
  for (const auto& c : cases) {
    pool().query("UPDATE mk_sys_role_permissions SET allowed = $2 WHERE role_id = $1",
                 {db::Param::i64(kRole), db::Param::boolean(c.allowed)});
    // No listener runs in this test, so the update above reaches the cache by no other way.
    // Without the clearing, the denied case would be answered by the kept permission of the case
    // before it.
    deps.route_cache->ClearAll();
    auto first = run(c.method);
    // Refusals and unregistered routes are kept just like permissions, so the size is 1 in all
    // three cases.
    ASSERT_EQ(deps.route_cache->Size(), 1u) << c.name << ": the read is kept";
    auto kept = run(c.method);
    EXPECT_EQ(first.status, c.status) << c.name;
    EXPECT_EQ(first.body, c.body) << c.name;
    EXPECT_NE(std::find(first.log.begin(), first.log.end(), c.line), first.log.end()) << c.name;
    EXPECT_EQ(kept.status, first.status) << c.name;
    EXPECT_EQ(kept.body, first.body) << c.name;
    // The whole list is compared, so a kept answer must repeat every line, in the same order.
    EXPECT_EQ(kept.log, first.log) << c.name;
  }
  EXPECT_NE(metrics::render().find("korvel_authz_cache_hits_total{cache=\"route\"}"), std::string::npos);
}

TEST_F(AuthzCache, AFailedReadIsNeverKept) {
  // A NULL flag fails the chain; the next request must ask again.
  pool().query("ALTER TABLE mk_sys_role_permissions ALTER COLUMN allowed DROP NOT NULL");
  pool().query("UPDATE mk_sys_role_permissions SET allowed = NULL WHERE role_id = $1", {db::Param::i64(kRole)});
  auto out = run();
  // PostgreSQL refuses SET NOT NULL while a row still holds a NULL, so the row has to go first.
  // The checks wait until the constraint is back, as other tests use the same table.
  pool().query("DELETE FROM mk_sys_role_permissions WHERE role_id = $1", {db::Param::i64(kRole)});
  pool().query("ALTER TABLE mk_sys_role_permissions ALTER COLUMN allowed SET NOT NULL");
  EXPECT_EQ(out.body, "forbidden\n");
  // The caller is refused, yet nothing is kept. A kept failure would go on refusing after the
  // database had recovered.
  EXPECT_EQ(deps.route_cache->Size(), 0u);
}

TEST_F(AuthzCache, AWarmCacheSendsNoGuardStatement) {
  // A pool of its own, whose sessions pg_stat_activity shows by name: the
  // moment its last statement began moves only when one is sent.
  auto own = db::PgPool::open(testing::env_or_empty("TEST_POSTGRES_CONN") + " application_name=idt_guard_count",
                              db::app_pool_options());
  // Asked through the fixture's pool, not through own, so that looking does not itself move the
  // time being watched.
  auto last_statement = [&] {
    return pool()
        .query("SELECT count(*), coalesce(max(query_start)::text, '') FROM pg_stat_activity "
               "WHERE application_name = 'idt_guard_count'")
        .rows.at(0);
  };
  ASSERT_EQ(run("GET", own).status, 200);
  auto warm = last_statement();
  // Exactly one session must be visible. With none, the time would be an empty string before and
  // after, and the comparison below would pass without having measured anything.
  ASSERT_EQ(warm.int64(0), 1);
  for (int i = 0; i < 20; ++i) {
    auto out = run("GET", own);
    ASSERT_EQ(out.status, 200);
    EXPECT_EQ(out.markets, std::vector<std::string>{"IDT_M1"});
  }
  auto after = last_statement();
  EXPECT_EQ(after.int64(0), 1);
  EXPECT_EQ(after.text(1), warm.text(1)) << "a cached request sent a statement";

  // The same count moves once the caches are emptied.
  deps.route_cache->ClearAll();
  // The counter-check: a request that has to read does move the time, so the unchanged time above
  // is evidence and not a blind measurement.
  ASSERT_EQ(run("GET", own).status, 200);
  EXPECT_NE(last_statement().text(1), warm.text(1));
}

TEST_F(AuthzCache, ARevocationThroughTheAdministrationRefusesTheNextRequest) {
  ASSERT_NO_FATAL_FAILURE(listen());
  ASSERT_EQ(run().status, 200);
  ASSERT_EQ(run().status, 200);  // now from the cache

  auto admin = std::make_shared<auth::Claims>();
  admin->ID = 1000000;
  admin->RoleID = 3;
  admin->RoleCode = "admin";
  // The role's grant stays in place. The saved override of the user denies the pair and takes
  // precedence over it.
  auto req = http::make_request("POST", "/api/users/900991/permissions",
                                R"([{"module":"idt_cache","action":"view","allowed":false}])");
  req.ctx.claims = admin;
  req.ctx.path_vars = {{"id", std::to_string(kUser)}};
  http::Response res;
  testing::handle(SaveUserPermissionsHandler, deps, req, res);
  ASSERT_EQ(res.effective_status(), 200) << res.body;

  // There is no polling here, on purpose: once the save has answered, the next request must be
  // refused, without depending on when a notification arrives.
  auto out = run();
  EXPECT_EQ(out.status, 403);
  EXPECT_EQ(out.body, "forbidden\n");
}

TEST_F(AuthzCache, HandEditsAreSeenWithinMillisecondsThroughNotifications) {
  ASSERT_NO_FATAL_FAILURE(listen());
  struct Case {
    const char* name;
    const char* sql;
    int status;
    std::string body;
  } cases[] = {
      {"a revoked grant", "UPDATE mk_sys_role_permissions SET allowed = false WHERE role_id = 900991", 403,
       "forbidden\n"},
      {"a deleted route row", "DELETE FROM mk_sys_routes WHERE path = '/api/idt-cache/{id}'", 403,
       "route permission not found\n"},
      // The caller's own standing, which the token only described at login.
      {"a deactivated user", "UPDATE mk_dfusr SET is_active = false WHERE id = 900991", 401, "unauthorized\n"},
      {"a password to change", "UPDATE mk_dfusr SET force_password_change = true WHERE id = 900991", 403,
       "Parola değişikliği gerekli\n"},
      {"a role taken away", "DELETE FROM dfrole_usr WHERE dfusr_id = 900991", 403, "forbidden\n"},
      {"a deleted user", "DELETE FROM mk_dfusr WHERE id = 900991", 401, "unauthorized\n"},
  };
  for (const auto& c : cases) {
    // Earlier cases take away the user's role, or deactivate or delete the user, so each round
    // seats the user afresh before making its own change.
    testing::SeatUser(pool(), {kUser, kRole, "", {"IDT_D"}});
    pool().query("UPDATE mk_sys_role_permissions SET allowed = true WHERE role_id = 900991");
    pool().query("INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES ($1, 'GET', $2, 'view') "
                 "ON CONFLICT (path, method) DO NOTHING",
                 {db::Param::str(kTemplate), db::Param::str(kModule)});
    // Allowed again, and kept (once the notifications of the restore are in).
    ASSERT_TRUE(eventually(1s, [&] { return run().status == 200 && deps.route_cache->Size() == 1; })) << c.name;

    pool().query(c.sql);
    // The clock starts when the statement has returned, so the time the change itself took is not
    // counted as staleness.
    auto stale = stale_for(Clock::now(), 1000ms, c.status, c.body);
    ASSERT_TRUE(stale) << c.name << ": still allowed a second after the change";
    EXPECT_LT(stale->count(), 300) << c.name << ": the notification should beat the time limit by far";
  }

  // A user's markets, added by hand, are in the next scopes as quickly.
  testing::SeatUser(pool(), {kUser, kRole, "", {"IDT_D"}});
  pool().query("UPDATE mk_sys_role_permissions SET allowed = true WHERE role_id = 900991");
  pool().query("INSERT INTO mk_sys_routes (path, method, module_code, action) VALUES ($1, 'GET', $2, 'view') "
               "ON CONFLICT (path, method) DO NOTHING",
               {db::Param::str(kTemplate), db::Param::str(kModule)});
  ASSERT_TRUE(eventually(1s, [&] { return run().markets == std::vector<std::string>{"IDT_M1"}; }));
  pool().query("INSERT INTO dfusr_piyasa (dfusr_id, piyasa_code, is_allowed) VALUES ($1, 'IDT_M2', true)",
               {db::Param::i64(kUser)});
  auto changed = Clock::now();
  EXPECT_TRUE(eventually(1s, [&] {
    auto markets = run().markets;
    return markets && markets->size() == 2;
  }));
  EXPECT_LT(Clock::now() - changed, 300ms);
}

TEST_F(AuthzCache, WithoutItsListenerTheCacheIsDroppedAndNotUsed) {
  // A long pause before reconnecting leaves time to look at the outage.
  db::PgListenerOptions options;
  // The pause must be longer than the second allowed below for noticing the loss, or the listener
  // could be back before the outage is seen.
  options.first_backoff = 1500ms;
  ASSERT_NO_FATAL_FAILURE(listen(options));
  ASSERT_EQ(run().status, 200);
  ASSERT_EQ(deps.route_cache->Size(), 1u);

  testing::CaptureLog log;
  // Ending the listener's own session from another connection is what a lost database connection
  // looks like to it.
  pool().query("SELECT pg_terminate_backend($1)", {db::Param::i64(listener->BackendPid())});
  ASSERT_TRUE(eventually(1s, [&] { return !listener->Listening(); }));
  // Changes made while nobody listens go unannounced, so entries from before the outage can no
  // longer be relied on and must be gone.
  EXPECT_EQ(deps.route_cache->Size(), 0u);
  EXPECT_EQ(deps.piyasa_cache->Entries().Size(), 0u);

  // Every request reads the database: nothing is kept, a hand edit acts at once.
  ASSERT_EQ(run().status, 200);
  EXPECT_EQ(deps.route_cache->Size(), 0u);
  EXPECT_EQ(deps.piyasa_cache->Entries().Size(), 0u);
  pool().query("UPDATE mk_sys_role_permissions SET allowed = false WHERE role_id = $1", {db::Param::i64(kRole)});
  EXPECT_EQ(run().body, "forbidden\n");
  // Still without a session: the checks above ran during the outage and not after a quick
  // reconnection.
  EXPECT_TRUE(listener->BackendPid() == 0);
  EXPECT_TRUE(log.has_err("⚠️ authz cache: not listening"));

  // Listening again, it keeps reads again.
  ASSERT_TRUE(eventually(5s, [&] { return listener->Listening(); }));
  // The permission kept before the outage must not come back with the listener. This read sees the
  // denial, and that is what is now kept.
  EXPECT_EQ(run().body, "forbidden\n");
  EXPECT_EQ(deps.route_cache->Size(), 1u);
}

TEST_F(AuthzCache, WithoutNotificationsTheTimeLimitAloneBoundsStaleness) {
  // No listener: the caches of a plain AppDeps are used and only expire.
  ASSERT_EQ(run().status, 200);
  pool().query("UPDATE mk_sys_role_permissions SET allowed = false WHERE role_id = $1", {db::Param::i64(kRole)});
  auto changed = Clock::now();
  EXPECT_EQ(run().status, 200) << "the kept decision still answers";
  // The entry was stored before the change, so it has less than its full time left. The deadline
  // leaves some room beyond the 1000 ms checked below, so that a late refusal is reported with its
  // time.
  auto stale = stale_for(changed, 1100ms, 403, "forbidden\n");
  ASSERT_TRUE(stale) << "still allowed after the time limit";
  EXPECT_LT(stale->count(), 1000);
}

TEST_F(AuthzCache, SettingsTurnTheCacheOff) {
  Settings settings;
  settings.authz_cache_ttl_ms = 0;
  // With a time to live of 0 there is nothing to invalidate, so no listener is set up and a null
  // pointer comes back.
  listener = SetUpAuthzCaches(deps, testing::env_or_empty("TEST_POSTGRES_CONN"), CacheLimitsOf(settings));
  EXPECT_EQ(listener, nullptr);
  ASSERT_EQ(run().status, 200);
  // The second request would be the one to find a kept entry, so both are sent before the sizes
  // are checked.
  ASSERT_EQ(run().status, 200);
  EXPECT_EQ(deps.route_cache->Size(), 0u);
  EXPECT_EQ(deps.piyasa_cache->Entries().Size(), 0u);
}

}  // namespace
}  // namespace korvel::authz
