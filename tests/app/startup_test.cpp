// The service binary end to end: start-up failures and their exit status,
// and requests through the whole pipeline over HTTP.
#include "auth/token.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace korvel {
namespace {
namespace fs = std::filesystem;
using testing::ServerProcess;

// Gives the same path for the same name throughout one process, so a test can call it again to
// clean up. The process id keeps parallel runs apart, and the name keeps tests apart.
fs::path workdir(const std::string& name) {
  return fs::temp_directory_path() / ("korvel-startup-" + std::to_string(::getpid()) + "-" + name);
}

// The secret must equal the one the fixture sets for itself below; a token signed with another
// secret would be refused.
std::map<std::string, std::string> base_env() { return testing::service_env("startup-test-secret"); }

// Starts the binary once for each case with one variable spoiled, and expects exit status 1, the
// matching message and no line saying that the server runs.
TEST(Startup, FatalSettingsEndWithStatusOne) {
  struct Case {
    std::string name, var, value, line;
  } cases[] = {
      {"short secret", "JWT_SECRET", "123456789", "❌ JWT_SECRET tanımlı değil veya çok kısa (min 10 karakter)"},
      {"empty erp", "MSSQL_CONN", "", "MSSQL bağlantı hatası:"},
      {"bad erp scheme", "MSSQL_CONN", "mysql://x", "MSSQL bağlantı hatası:"},
      {"unreachable erp", "MSSQL_CONN", "postgresql://postgres@127.0.0.1:1/varne_v3", "MSSQL erişilemiyor:"},
      {"unreachable app db", "POSTGRES_CONN", "host=127.0.0.1 port=1 user=postgres dbname=x",
       "❌ PostgreSQL bağlantı hatası: PostgreSQL erişilemiyor: "},
      {"empty app db", "POSTGRES_CONN", "", "❌ PostgreSQL bağlantı hatası: PostgreSQL bağlantı hatası: "},
  };
  for (const auto& c : cases) {
    auto env = base_env();
    // Without configured databases, addresses that nobody should answer stand in, so the cases for
    // the secret and the ERP connection can still run.
    if (env["MSSQL_CONN"].empty()) env["MSSQL_CONN"] = "postgresql://postgres@127.0.0.1:1/varne_v3";
    if (env["POSTGRES_CONN"].empty()) env["POSTGRES_CONN"] = "host=127.0.0.1 port=1 user=postgres dbname=x";
    // Without databases only the checks before them can be reached.
    if (testing::env_or_empty("TEST_ERP_CONN").empty() && c.var == "POSTGRES_CONN") continue;
    // The case's value goes in last. Set earlier, the empty MSSQL_CONN of "empty erp" would be
    // replaced by the fallback above.
    env[c.var] = c.value;
    ServerProcess p(env, workdir("fatal"));
    EXPECT_EQ(p.wait_exit(std::chrono::seconds(60)), 1) << c.name;
    std::string out = p.output();
    EXPECT_NE(out.find(c.line), std::string::npos) << c.name << ":\n" << out;
    // The warning about the env files is expected in every case, so it must be printed before any
    // of these checks ends the process.
    EXPECT_NE(out.find("⚠️ .env / mail.env bulunamadı"), std::string::npos) << c.name;
    EXPECT_EQ(out.find("✅ Server çalışıyor"), std::string::npos) << c.name;
  }
  fs::remove_all(workdir("fatal"));
}

TEST(Startup, UnreachableErpStopsBeforeTheApplicationDatabase) {
  auto env = base_env();
  env["MSSQL_CONN"] = "postgresql://postgres@127.0.0.1:1/varne_v3";
  // Both databases are unreachable, so whichever is tried first ends the process.
  env["POSTGRES_CONN"] = "host=127.0.0.1 port=1 user=postgres dbname=x";
  ServerProcess p(env, workdir("order"));
  EXPECT_EQ(p.wait_exit(std::chrono::seconds(60)), 1);
  EXPECT_EQ(p.output().find("PostgreSQL"), std::string::npos);
  fs::remove_all(workdir("order"));
}

// One service process is shared by all tests of this fixture, because starting it is slow. Its
// port and handle are static for that reason. The tests build on each other: the last one stops
// the service and checks the activity log for requests made by an earlier one, so it has to stay
// last.
struct RunningService : ::testing::Test {
  static inline std::unique_ptr<ServerProcess> server;
  static inline int port = 0;

  static void SetUpTestSuite() {
    // Without databases nothing is started and server stays null; the tests depend on the
    // requirements in SetUp to keep them from using it.
    if (!testing::app_db() || !testing::erp_db()) return;
    port = testing::free_port();
    auto env = base_env();
    env["LISTEN_ADDR"] = "127.0.0.1:" + std::to_string(port);
    env["UI_DIR"] = (workdir("ui") / "dist").string();
    fs::create_directories(workdir("ui") / "dist");
    // A minimal front-end page. Its lower-case doctype tells it apart from the API page, which
    // begins with "<!DOCTYPE html>".
    std::ofstream(workdir("ui") / "dist" / "index.html") << "<!doctype html><p>front-end</p>";
    server = std::make_unique<ServerProcess>(env, workdir("ui"));
    // The port is tried only once the log line has appeared. Neither result is asserted here; the
    // first test waits for the same line and prints the output if it is absent.
    if (server->wait_for_output("✅ Server çalışıyor", std::chrono::seconds(60)))
      testing::wait_for_port(port, std::chrono::seconds(60));
  }
  static void TearDownTestSuite() {
    // The process goes first, since the directory removed next is its working directory and holds
    // its front-end files.
    server.reset();
    fs::remove_all(workdir("ui"));
  }
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    KORVEL_REQUIRE_ERP_DB();
    // Set in the test process so that it agrees with the secret given to the service, which must
    // accept the tokens made by bearer().
    setenv("JWT_SECRET", "startup-test-secret", 1);
  }

  std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // A page of the front-end's own routing that only this process asks for.
  static std::string frontend_marker() { return "/orders/page-marker-" + std::to_string(::getpid()); }
  std::string bearer() {
    auth::Claims c;
    c.ID = 1000000;
    c.Username = "admin";
    c.RoleID = 3;
    c.RoleCode = "admin";
    c.ExpiresAt = std::time(nullptr) + 300;
    return "Authorization: Bearer " + auth::GenerateToken(c, testing::jwt_secret());
  }
};

TEST_F(RunningService, AnswersThroughThePipeline) {
  // One second is enough, as the suite's set-up has already waited for this line.
  ASSERT_TRUE(server->wait_for_output("✅ Server çalışıyor", std::chrono::seconds(1))) << server->output();
  // Started without FRONTEND_URL: reset mails would carry a dead link.
  EXPECT_NE(server->output().find("⚠️ FRONTEND_URL tanımlı değil"), std::string::npos);
  struct Case {
    std::string method, path;
    bool with_token;
    long status;
    std::string body_start;
  } cases[] = {
      {"OPTIONS", "/api/anything", false, 200, ""},
      {"GET", "/api/roles", false, 401, "Unauthorized\n"},
      {"GET", "/api/nothing-here", true, 404, "404 page not found\n"},
      {"GET", "/", true, 200, "<!doctype html>"},
      {"POST", "/api/users/5", true, 405, ""},
      {"GET", "//api//x", true, 301, ""},
      {"POST", "/api/password/forgot", false, 404, "404 page not found\n"},
      {"POST", "/api/password/reset", false, 400, "invalid payload\n"},
  };
  // The cases follow the order of the pipeline. OPTIONS is answered without a token, a protected
  // path without one gives 401, and with one an unknown path gives 404 and a wrong method 405. The
  // doubled slashes are redirected. The two password paths get past the token check without a
  // token. An empty body_start matches any body, so those cases check the status alone.
  for (const auto& c : cases) {
    std::vector<std::string> headers;
    if (c.with_token) headers.push_back(bearer());
    auto res = testing::http_request(c.method, url(c.path), headers);
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.path;
    EXPECT_TRUE(res.body.starts_with(c.body_start)) << c.method << " " << c.path << ": " << res.body;
    // The header is expected on errors and redirects too; without it a browser would hide the
    // answer from the front-end.
    EXPECT_EQ(res.headers["access-control-allow-origin"], "http://localhost:9000") << c.path;
  }
}

TEST_F(RunningService, RequestValuesCannotForgeLogLines) {
  // Each request carries a line break followed by text shaped like a log
  // line of its own: in the path, in a query parameter, in a header and in
  // a login name.
  const std::string encoded = "%0D%0A2026/01/01%2000:00:00%20FORGED";
  // The server decodes %0D%0A to a carriage return and line feed, so the path holds a real line
  // break by the time it is logged.
  testing::http_request("GET", url("/api/x" + encoded), {bearer()});
  testing::http_request("GET", url("/api/today-currency?code=USD" + encoded), {bearer()});
  testing::http_request("GET", url("/api/today-currency?code=" + encoded), {bearer(), "User-Agent: a\tb"});
  // In the raw string \r\n is still a JSON escape; it becomes a real line break when the service
  // parses the body.
  testing::http_request("POST", url("/api/auth/login"), {"Content-Type: application/json"},
                        R"({"username":"nobody\r\n2026/01/01 00:00:00 FORGED","password":"x"})");
  // A harmless last request as a marker: once its path is in the output, the lines of the requests
  // before it should be there too.
  testing::http_request("GET", url("/api/after-forgery"), {bearer()});
  ASSERT_TRUE(server->wait_for_output("/api/after-forgery", std::chrono::seconds(5))) << server->output();

  std::istringstream lines(server->output());
  std::string line;
  int escaped = 0;
  while (std::getline(lines, line)) {
    EXPECT_FALSE(line.starts_with("2026/01/01 00:00:00")) << "a request wrote a line of its own: " << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    // The doubled backslashes stand for the visible characters \r\n, so this counts lines in which
    // the break was escaped. The first request gives two of them and the login one, hence at least
    // 3.
    if (line.find("\\r\\n2026/01/01 00:00:00") != std::string::npos) ++escaped;
  }
  // The request's start and end lines show the path's escapes, the older-user
  // login line shows the name's.
  EXPECT_GE(escaped, 3) << server->output();
}

// Browsers navigate without a token: the front-end's files, the API page
// and its description answer, and leave no activity entry (checked when
// the service has stopped, below). API paths stay behind the bearer check
// however they are spelled.
TEST_F(RunningService, PagesAnswerWithoutATokenAndTheApiDoesNot) {
  struct Case {
    std::string method, path;
    long status;
    std::string body_start, type_start;
  } cases[] = {
      {"GET", "/", 200, "<!doctype html>", "text/html"},
      {"HEAD", "/", 200, "", "text/html"},
      {"GET", frontend_marker(), 200, "<!doctype html>", "text/html"},
      {"GET", "/docs", 200, "<!DOCTYPE html>", "text/html"},
      {"GET", "/docs/swagger-ui-bundle.js", 200, "", "text/javascript"},
      {"GET", "/openapi.json", 200, "{", "application/json"},
      {"GET", "/api/roles", 401, "Unauthorized\n", "text/plain"},
      {"GET", "/x/%2e%2e/api/roles", 401, "Unauthorized\n", "text/plain"},
      {"GET", "/%61pi/roles", 401, "Unauthorized\n", "text/plain"},
      {"POST", "/", 401, "Unauthorized\n", "text/plain"},
  };
  // No token is sent in any case. "/x/%2e%2e/api/roles" and "/%61pi/roles" both come down to
  // /api/roles after decoding and cleaning, and must be refused like it. POST to "/" is refused as
  // well, so pages are open for reading only. The bodies of HEAD and of the script are not
  // compared.
  for (const auto& c : cases) {
    auto res = testing::http_request(c.method, url(c.path));
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.path;
    EXPECT_TRUE(res.body.starts_with(c.body_start)) << c.method << " " << c.path << ": " << res.body.substr(0, 200);
    EXPECT_TRUE(res.headers["content-type"].starts_with(c.type_start)) << c.method << " " << c.path;
  }
  EXPECT_NE(testing::http_request("GET", url("/docs")).body.find("/docs/swagger-ui-bundle.js"), std::string::npos)
      << "the page loads Swagger UI from the build tree (scripts/test.sh puts docs-ui there)";
}

// promtool (Debian's prometheus) checks a live answer: names, types, help
// texts and the conventions of counters.
TEST_F(RunningService, MetricsPassPromtool) {
  // Makes sure that at least one request has been counted, so that the request counter has a
  // series to show.
  testing::http_request("GET", url("/api/roles"), {bearer()});
  // Sent over loopback without an Authorization header.
  auto metrics = testing::http_request("GET", url("/metrics"));
  ASSERT_EQ(metrics.status, 200);
  for (const char* name : {"korvel_http_requests_total{", "korvel_activity_dropped_total{reason=\"spool_full\"} ",
                           "korvel_db_connection_waits_total{database=\"postgres\"} ",
                           "korvel_password_lane_queue_depth ", "korvel_password_lane_rejected_total ",
                           "korvel_login_limited_total ", "process_resident_memory_bytes ", "process_open_fds ",
                           "process_cpu_seconds_total ", "process_start_time_seconds "})
    EXPECT_NE(metrics.body.find(name), std::string::npos) << name;

  // An assertion rather than a skip, so a machine without the tool cannot pass unnoticed.
  ASSERT_EQ(std::system("command -v promtool >/dev/null"), 0) << "promtool is missing: scripts/install-deps.sh installs prometheus";
  fs::path file = workdir("ui") / "metrics.txt";
  std::ofstream(file) << metrics.body;
  // popen captures standard output only; the redirection brings the tool's error output into the
  // report as well.
  std::string command = "promtool check metrics < " + file.string() + " 2>&1";
  std::string report;
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char buf[4096];
  // Reads until fread returns 0, so a report longer than the buffer is kept whole.
  for (size_t n; (n = fread(buf, 1, sizeof buf, out)) > 0;) report.append(buf, n);
  int status = pclose(out);
  EXPECT_EQ(status, 0) << report;
  // Checked apart from the status, so that any text printed along with a status of 0 also fails.
  EXPECT_EQ(report, "") << "promtool's lint findings";
}

TEST_F(RunningService, LeavesRouteAccessRowsAndStopsInOrder) {
  // The process id makes the path unlikely to match rows of earlier runs, so the count below
  // covers just these five requests.
  std::string marker = "/api/activity-marker-" + std::to_string(::getpid());
  for (int i = 0; i < 5; ++i) testing::http_request("GET", url(marker), {bearer()});
  // An orderly stop writes what is still queued.
  server->signal(SIGTERM);
  // The exit has to come before the query: entries may still sit in the queue until the service
  // has stopped.
  EXPECT_EQ(server->wait_exit(std::chrono::seconds(30)), 0) << server->output();
  auto rows = testing::app_db()->query(
      "SELECT count(*), min(http_status), bool_and(dfusr_id = 1000000), min(role_code) FROM mk_user_activity_log "
      "WHERE action_type = 'route_access' AND action_target = $1",
      {db::Param::str(marker)});
  // The aggregates cover all five rows in one query: bool_and is true only if each row carries the
  // token's user id, and the smallest status is the 404 of an unknown path.
  EXPECT_EQ(rows.rows[0].int64(0), 5);
  EXPECT_EQ(rows.rows[0].int64(1), 404);
  EXPECT_TRUE(rows.rows[0].boolean(2));
  EXPECT_EQ(rows.rows[0].text(3), "admin");

  // Looks for the pages requested without a token in an earlier test. With the queue written out,
  // an entry that is absent now will not turn up later.
  auto pages = testing::app_db()->query(
      "SELECT count(*) FROM mk_user_activity_log WHERE action_target IN ($1, '/docs', '/openapi.json')",
      {db::Param::str(frontend_marker())});
  EXPECT_EQ(pages.rows[0].int64(0), 0) << "pages leave no activity entry";
}

}  // namespace
}  // namespace korvel
