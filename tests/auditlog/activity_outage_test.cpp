// The activity writer when things go wrong: the database away for a while
// under load, a flood of refused public requests, and a kill while entries
// wait in the spool. The database "goes away" for the writer alone: its
// pool logs in as a role of its own that the test forbids to log in and
// disconnects, which is what a stopped server looks like to the writer.
#include "auditlog/activity_log.h"
#include "support/capture_log.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace korvel::auditlog {
namespace {
using namespace std::chrono_literals;

// A superuser in the cluster (dbname postgres).
std::shared_ptr<db::PgPool> Admin() { return db::PgPool::open(testing::env_or_empty("TEST_PG_ADMIN_CONN"), {2, 0}); }

class OutageRole {
 public:
  OutageRole() : name_("korvel_outage_" + std::to_string(::getpid())) {
    admin_->query("DROP ROLE IF EXISTS " + name_);
    admin_->query("CREATE ROLE " + name_ + " LOGIN SUPERUSER");
  }
  ~OutageRole() {
    try {
      Up();
      Kick();
      admin_->query("DROP ROLE IF EXISTS " + name_);
    } catch (const std::exception&) {
      // Only tidying up; a role left behind goes with the test cluster.
    }
  }
  // The application database's connection string, as this role.
  std::string conninfo() const {
    return std::regex_replace(testing::env_or_empty("TEST_POSTGRES_CONN"), std::regex("user=\\S+"), "user=" + name_);
  }
  void Down() {
    admin_->query("ALTER ROLE " + name_ + " NOLOGIN");
    Kick();
  }
  void Up() { admin_->query("ALTER ROLE " + name_ + " LOGIN"); }

 private:
  void Kick() {
    admin_->query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1",
                  {db::Param::str(name_)});
  }
  std::string name_;
  std::shared_ptr<db::PgPool> admin_ = Admin();
};

struct ActivityOutageTest : ::testing::Test {
  std::string marker;
  std::filesystem::path spool_dir;
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    if (testing::env_or_empty("TEST_PG_ADMIN_CONN").empty()) GTEST_SKIP() << "TEST_PG_ADMIN_CONN not set";
    marker = "test-outage-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    spool_dir = std::filesystem::temp_directory_path() / marker;
    std::filesystem::remove_all(spool_dir);
  }
  void TearDown() override {
    if (testing::app_db())
      testing::app_db()->query("DELETE FROM mk_user_activity_log WHERE action_target = $1 OR user_agent = $1",
                               {db::Param::str(marker)});
    std::filesystem::remove_all(spool_dir);
  }
  ActivityLog Entry(int64_t user, int status) {
    ActivityLog e;
    e.DfUsrID = user;
    e.ActionType = "route_access";
    e.ActionCategory = "nav";
    e.ActionTarget = marker;
    e.HttpStatus = status;
    return e;
  }
  int64_t Stored(const std::string& extra = "") {
    return testing::app_db()
        ->query("SELECT count(*) FROM mk_user_activity_log WHERE action_target = $1" + extra, {db::Param::str(marker)})
        .rows.at(0)
        .int64(0);
  }
  // Entries of user numbered in their description, in the order written.
  int64_t numbered = 0;
  void WriteNumbered(ActivityWriter& writer, int64_t user, int n) {
    for (int i = 0; i < n; ++i) {
      auto e = Entry(user, 200);
      e.Description = std::to_string(numbered++);
      writer.Write(std::move(e));
    }
  }
  // Stored entries whose number is below that of the entry before them
  // (by time, per user).
  int64_t OutOfOrder() {
    return testing::app_db()
        ->query("SELECT count(*) FROM (SELECT description::bigint AS n, lag(description::bigint) OVER "
                "(PARTITION BY dfusr_id ORDER BY created_at) AS before FROM mk_user_activity_log "
                "WHERE action_target = $1) s WHERE n < before",
                {db::Param::str(marker)})
        .rows.at(0)
        .int64(0);
  }
  static bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(50ms))
      if (done()) return true;
    return done();
  }
};

TEST_F(ActivityOutageTest, EntriesWrittenDuringAnOutageReachTheTableInOrderAfterIt) {
  OutageRole role;
  testing::CaptureLog log;
  auto pool = db::PgPool::open(role.conninfo(), {4, 4});
  ActivityWriter writer(pool, 1000, {spool_dir});
  std::atomic<bool> loading{true};
  std::atomic<int64_t> written{0};
  // Two producers at a steady pace, as requests arrive.
  std::vector<std::thread> producers;
  for (int p = 0; p < 2; ++p)
    producers.emplace_back([&, p] {
      while (loading) {
        auto e = Entry(1000 + p, 200);
        e.Description = std::to_string(written++);
        writer.Write(std::move(e));
        std::this_thread::sleep_for(1ms);
      }
    });
  std::this_thread::sleep_for(500ms);
  role.Down();
  auto down_at = std::chrono::system_clock::now();
  std::this_thread::sleep_for(4s);
  EXPECT_GT(writer.Stats().spool_bytes, 0u);
  role.Up();
  auto up_at = std::chrono::system_clock::now();
  std::this_thread::sleep_for(1500ms);
  loading = false;
  for (auto& t : producers) t.join();
  EXPECT_EQ(writer.Shutdown(20s), 0u);
  ASSERT_TRUE(WaitFor([&] { return !writer.Stats().spool_bytes; }, 20s));

  EXPECT_EQ(writer.Stats().dropped, 0u);
  EXPECT_EQ(Stored(), written.load());
  // Entries kept while the database was away carry the time they were
  // made, not the time they reached the table: the log reads in order.
  auto during = testing::app_db()->query(
      "SELECT count(*) FROM mk_user_activity_log WHERE action_target = $1 AND created_at > $2 AND created_at < $3",
      {db::Param::str(marker), db::Param::time(format_timestamptz(down_at + 200ms)),
       db::Param::time(format_timestamptz(up_at))});
  EXPECT_GT(during.rows.at(0).int64(0), 1000);
  EXPECT_EQ(OutOfOrder(), 0);
  // One line a second at most about the outage, not one per entry.
  auto lines = log.err();
  auto unavailable = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("❌ auditlog database unavailable") != std::string::npos;
  });
  EXPECT_GE(unavailable, 1);
  EXPECT_LE(unavailable, 8);
  EXPECT_TRUE(log.has_err("✅ auditlog spool written: "));
}

// After an outage the spool is written back while new entries keep
// coming. However slow that replay is (here: stuck behind a lock), the
// queue goes on being emptied into the spool, so nothing is shed.
TEST_F(ActivityOutageTest, ASlowReplayNeverHoldsUpTheQueue) {
  OutageRole role;
  testing::CaptureLog log;
  auto pool = db::PgPool::open(role.conninfo(), {4, 4});
  ActivityWriter writer(pool, 1000, {spool_dir});
  auto write = [&](int n) { WriteNumbered(writer, 7, n); };
  role.Down();
  write(500);
  ASSERT_TRUE(WaitFor([&] { return writer.Stats().spool_bytes > 0; }, 5s));
  auto lock = testing::app_db()->begin();
  lock.exec("LOCK TABLE mk_user_activity_log IN ACCESS EXCLUSIVE MODE");
  role.Up();
  // Five queues' worth while the replay waits for the lock.
  for (int burst = 0; burst < 100; ++burst) {
    write(50);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(writer.Stats().queue_full, 0u);
  lock.rollback();
  EXPECT_EQ(writer.Shutdown(20s), 0u);
  ASSERT_TRUE(WaitFor([&] { return !writer.Stats().spool_bytes; }, 20s));
  EXPECT_EQ(writer.Stats().dropped, 0u);
  EXPECT_EQ(Stored(), numbered);
  EXPECT_EQ(OutOfOrder(), 0);
}

// The database up but slow to take a burst (here: the table locked, as a
// long statement or a busy server would hold it up). The bursts behind the
// slow one go to the spool meanwhile, so the queue never fills, and the
// table still receives everything in order once the write goes through.
TEST_F(ActivityOutageTest, ASlowWriteNeverFillsTheQueue) {
  testing::CaptureLog log;
  ActivityWriter writer(testing::app_db(), 1000, {spool_dir});
  auto write = [&](int n) { WriteNumbered(writer, 8, n); };
  auto lock = testing::app_db()->begin();
  lock.exec("LOCK TABLE mk_user_activity_log IN ACCESS EXCLUSIVE MODE");
  // Five queues' worth while the first burst waits for the lock.
  for (int burst = 0; burst < 100; ++burst) {
    write(50);
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(writer.Stats().queue_full, 0u);
  EXPECT_GT(writer.Stats().spool_bytes, 0u);
  lock.rollback();
  EXPECT_EQ(writer.Shutdown(20s), 0u);
  ASSERT_TRUE(WaitFor([&] { return !writer.Stats().spool_bytes; }, 20s));
  EXPECT_EQ(writer.Stats().dropped, 0u);
  EXPECT_EQ(Stored(), numbered);
  EXPECT_EQ(OutOfOrder(), 0);
}

// An outage long enough to fill the spool: what did not fit is lost and
// counted, but once the database is back every new entry is written, though
// the full spool still waits to be written back and the writer has not yet
// tried the database again.
TEST_F(ActivityOutageTest, AfterAnOutageThatFilledTheSpoolNoNewEntryIsLost) {
  OutageRole role;
  testing::CaptureLog log;
  auto pool = db::PgPool::open(role.conninfo(), {4, 4});
  ActivityWriter writer(pool, 1000, {spool_dir, 64 * 1024});  // some 200 entries
  role.Down();
  int64_t during = 0;
  while (writer.Stats().spool_full == 0 && during < 20000) {
    WriteNumbered(writer, 9, 50);
    during += 50;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(writer.Stats().spool_full, 0u) << "the spool never filled";
  role.Up();
  const int64_t after = 1000;
  for (int burst = 0; burst < after / 50; ++burst) {
    WriteNumbered(writer, 10, 50);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(writer.Shutdown(20s), 0u);
  ASSERT_TRUE(WaitFor([&] { return !writer.Stats().spool_bytes; }, 20s));
  auto stats = writer.Stats();
  EXPECT_EQ(Stored(" AND dfusr_id = 10"), after);
  // Lost only beyond the spool's limit, and each one counted.
  EXPECT_EQ(Stored(" AND dfusr_id = 9") + static_cast<int64_t>(stats.spool_full), during);
  EXPECT_EQ(stats.dropped, stats.spool_full);
  EXPECT_EQ(OutOfOrder(), 0);
}

// A spool far larger than one chunk of the replay is written back whole,
// each entry once, while new entries go on being written beside it.
TEST_F(ActivityOutageTest, ALargeSpoolIsWrittenBackOnceWhileNewEntriesGoOn) {
  OutageRole role;
  auto pool = db::PgPool::open(role.conninfo(), {4, 4});
  ActivityWriter writer(pool, 1000, {spool_dir});
  role.Down();
  const int64_t backlog = 50000;
  // Each part is in the spool before the next comes, so the queue never
  // sheds however slowly this build spools.
  for (int64_t i = 0; i < backlog; i += 500) {
    WriteNumbered(writer, 11, 500);
    ASSERT_TRUE(WaitFor([&] { return writer.Stats().depth == 0; }, 20s));
  }
  ASSERT_TRUE(WaitFor([&] { return writer.Stats().spool_bytes > 0; }, 20s));
  role.Up();
  for (int burst = 0; burst < 40; ++burst) {
    WriteNumbered(writer, 12, 50);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(writer.Shutdown(20s), 0u);
  ASSERT_TRUE(WaitFor([&] { return !writer.Stats().spool_bytes; }, 30s));
  EXPECT_EQ(writer.Stats().dropped, 0u);
  EXPECT_EQ(Stored(" AND dfusr_id = 11"), backlog);
  EXPECT_EQ(Stored(" AND dfusr_id = 12"), 2000);
  EXPECT_EQ(Stored(), numbered) << "an entry stored twice or lost";
  EXPECT_EQ(OutOfOrder(), 0);
}

TEST_F(ActivityOutageTest, AFloodOfRefusedLoginsNeverCostsASignedInUsersEntry) {
  const int capacity = 1000, refused = 5000, signed_in = 300;
  ActivityWriter writer(testing::app_db(), capacity);
  // The table is locked, so the writer cannot empty the queue while the
  // flood arrives: the worst case.
  auto lock = testing::app_db()->begin();
  lock.exec("LOCK TABLE mk_user_activity_log IN ACCESS EXCLUSIVE MODE");
  for (int i = 0; i < refused; ++i) {
    writer.Write(Entry(0, i % 2 ? 429 : 503));
    if (i % (refused / signed_in) == 0) writer.Write(Entry(42, 200));
  }
  int64_t sent_signed_in = refused / (refused / signed_in) + (refused % (refused / signed_in) ? 1 : 0);
  lock.rollback();
  ASSERT_EQ(writer.Shutdown(30s), 0u);
  auto stats = writer.Stats();
  EXPECT_EQ(Stored(" AND dfusr_id = 42"), sent_signed_in);
  EXPECT_EQ(Stored(" AND dfusr_id IS NULL") + static_cast<int64_t>(stats.queue_full), refused);
  // The flood was shed: refused entries may fill half the queue, and so
  // at most half of each of the two bursts taken off it meanwhile (the one
  // waiting for the lock, the one waiting for it); a slower build takes
  // larger bursts, never more.
  EXPECT_GE(stats.queue_full, static_cast<uint64_t>(refused - 3 * capacity / 2));
  EXPECT_EQ(stats.dropped, stats.queue_full);
}

TEST_F(ActivityOutageTest, WithoutASpoolAnOutageLosesEntriesButCountsEachOne) {
  OutageRole role;
  testing::CaptureLog log;
  auto pool = db::PgPool::open(role.conninfo(), {2, 2});
  ActivityWriter writer(pool, 1000);
  role.Down();
  for (int i = 0; i < 50; ++i) {
    writer.Write(Entry(7, 200));
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(writer.Shutdown(20s), 0u);
  EXPECT_EQ(writer.Stats().insert_failed, 50u);
  EXPECT_EQ(writer.Stats().dropped, 50u);
  EXPECT_EQ(Stored(), 0);
}

// The whole service, killed while entries wait in its spool, and started
// again: the entries are written.
TEST_F(ActivityOutageTest, SpooledEntriesSurviveAKillOfTheService) {
  OutageRole role;
  int port = testing::free_port();
  auto env = testing::service_env(testing::jwt_secret().empty() ? "outage-test-secret" : testing::jwt_secret(),
                                  {{"LISTEN_ADDR", testing::local_address(port)},
                                   {"POSTGRES_CONN", role.conninfo()},
                                   {"ACTIVITY_SPOOL_DIR", spool_dir.string()},
                                   {"LOG_LEVEL", "info"}});
  auto workdir = std::filesystem::temp_directory_path() / (marker + "-run");
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/auth/login";
  const std::vector<std::string> agent{"User-Agent: " + marker};
  const int requests = 40;
  {
    testing::ServerProcess server(env, workdir);
    ASSERT_TRUE(testing::wait_for_port(port, 60s)) << server.output();
    role.Down();
    for (int i = 0; i < requests; ++i)
      EXPECT_EQ(testing::http_request("POST", url, agent, "{not json").status, 400);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(spool_dir / "activity.spool") &&
                                     std::filesystem::file_size(spool_dir / "activity.spool") > 0 &&
                                     server.output().find("auditlog database unavailable") != std::string::npos; },
                        20s))
        << server.output();
    std::this_thread::sleep_for(300ms);  // the last burst reaches the spool
    server.signal(SIGKILL);
    server.wait_exit(10s);
  }
  role.Up();
  auto rows = [&] {
    return testing::app_db()
        ->query("SELECT count(*) FROM mk_user_activity_log WHERE user_agent = $1", {db::Param::str(marker)})
        .rows.at(0)
        .int64(0);
  };
  EXPECT_EQ(rows(), 0);
  testing::ServerProcess again(env, workdir);
  ASSERT_TRUE(testing::wait_for_port(port, 60s)) << again.output();
  EXPECT_TRUE(WaitFor([&] { return rows() == requests; }, 20s)) << rows() << "\n" << again.output();
  EXPECT_TRUE(again.wait_for_output("✅ auditlog spool written: ", 10s)) << again.output();
  std::filesystem::remove_all(workdir);
}

}  // namespace
}  // namespace korvel::auditlog
