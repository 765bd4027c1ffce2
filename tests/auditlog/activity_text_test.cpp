// Activity entries whose texts are not valid UTF-8 (a raw byte in a header,
// a percent-encoded byte in the path) are still stored, through the running
// service and its real queue, with the bad bytes replaced.
#include "auth/token.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {
namespace fs = std::filesystem;

// Sends one request per case to a service started as a separate process, stops it, and only then
// reads the table.
TEST(ActivityText, InvalidUtf8KeepsTheEntry) {
  KORVEL_REQUIRE_APP_DB();
  KORVEL_REQUIRE_ERP_DB();
  fs::path dir = fs::temp_directory_path() / ("korvel-activity-text-" + std::to_string(::getpid()));
  int port = testing::free_port();
  testing::ServerProcess server(
      testing::service_env("activity-text-secret", {{"LISTEN_ADDR", testing::local_address(port)}}), dir);
  ASSERT_TRUE(server.wait_for_output("✅ Server çalışıyor", std::chrono::seconds(60))) << server.output();
  ASSERT_TRUE(testing::wait_for_port(port, std::chrono::seconds(60)));
  std::string base = "http://127.0.0.1:" + std::to_string(port);

  // The tokens are signed in this process, so it needs the same secret the service was started
  // with.
  setenv("JWT_SECRET", "activity-text-secret", 1);
  auth::Claims c;
  c.ID = 1000000;
  c.Username = "admin";
  c.RoleID = 3;
  c.RoleCode = "admin";
  c.ExpiresAt = std::time(nullptr) + 300;
  // The process id keeps this run's rows apart from those of other runs, and the shared prefix
  // lets one DELETE remove them all.
  std::string marker = "/api/utf8-marker-" + std::to_string(::getpid());
  struct Case {
    std::string name, path_suffix, user_agent, want_target, want_agent;
  } cases[] = {
      {"byte 0xFF in the user agent", "-agent", "probe \xff agent", marker + "-agent", "probe \xEF\xBF\xBD agent"},
      {"byte 0xFF in the path", "-path%FF", "plain", marker + "-path\xEF\xBF\xBD", "plain"},
      {"cut sequence in both", "-both%E2%82", "cut \xE2\x82", marker + "-both\xEF\xBF\xBD\xEF\xBF\xBD",
       "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& tc : cases) {
    auto res = testing::http_request("GET", base + marker + tc.path_suffix,
                                     {"Authorization: Bearer " + auth::GenerateToken(c, testing::jwt_secret()), "User-Agent: " + tc.user_agent});
    // No route answers the marker path, and the entry must be written all the same.
    EXPECT_EQ(res.status, 404) << tc.name;
  }
  // An orderly stop writes what is still queued.
  server.signal(SIGTERM);
  // Entries are stored from a queue, so a query before the process has ended could miss some.
  ASSERT_EQ(server.wait_exit(std::chrono::seconds(30)), 0) << server.output();

  for (const auto& tc : cases) {
    auto rs = testing::app_db()->query(
        "SELECT user_agent, description FROM mk_user_activity_log WHERE action_type = 'route_access' "
        "AND action_target = $1",
        {db::Param::str(tc.want_target)});
    // Exactly one row means the entry was neither lost nor stored twice. The assertion stops the
    // test here because the next lines read the first row.
    ASSERT_EQ(rs.rows.size(), 1u) << tc.name << "\n" << server.output();
    EXPECT_EQ(rs.rows[0].text(0), tc.want_agent) << tc.name;
    // The description repeats the path, so it must hold the replaced text too.
    EXPECT_EQ(rs.rows[0].text(1), "GET " + tc.want_target) << tc.name;
  }
  EXPECT_EQ(server.output().find("❌ auditlog insert error"), std::string::npos) << server.output();
  testing::app_db()->query("DELETE FROM mk_user_activity_log WHERE action_target LIKE $1",
                           {db::Param::str(marker + "%")});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korvel
