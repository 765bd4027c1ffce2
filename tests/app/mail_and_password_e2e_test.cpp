// The service binary with its mailer pointed at the Graph stand-in: the
// mail settings at start-up, the test mail, and a password reset from the
// administrator's request to the login with the new password.
#include "auth/token.h"
#include "support/graph_standin_server.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <regex>

namespace korvel {
namespace {
namespace fs = std::filesystem;
using testing::ServerProcess;

// The process id keeps runs at the same time apart, and the name separates the two tests within
// one run.
fs::path workdir(const std::string& name) {
  return fs::temp_directory_path() / ("korvel-mail-e2e-" + std::to_string(::getpid()) + "-" + name);
}

std::map<std::string, std::string> service_env(const std::string& graph_url) {
  return testing::service_env("mail-e2e-test-secret", testing::standin_mail_env(graph_url));
}

struct MailService : ::testing::Test {
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    KORVEL_REQUIRE_ERP_DB();
    // The test signs its administrator token itself, so its own process needs the secret the
    // service is started with, or the service would not accept that token. The 1 replaces a value
    // already set in the environment.
    setenv("JWT_SECRET", "mail-e2e-test-secret", 1);
  }
};

TEST_F(MailService, MissingMailSettingsStopStartUp) {
  // One setting is spoiled per round and the others stay valid, so each is shown to be required by
  // itself. The message lists all four names whichever one is missing.
  for (const char* name : {"AZURE_TENANT_ID", "AZURE_CLIENT_ID", "AZURE_CLIENT_SECRET", "MAIL_FROM"}) {
    fs::remove_all(workdir("fatal"));
    auto env = service_env("http://127.0.0.1:1");
    // Two spaces rather than nothing: a value of blanks alone counts as missing too.
    env[name] = "  ";
    ServerProcess p(env, workdir("fatal"));
    EXPECT_EQ(p.wait_exit(std::chrono::seconds(60)), 1) << name;
    std::string out = p.output();
    EXPECT_NE(out.find("❌ Graph Mailer init error: azure graph mailer env missing "
                       "(AZURE_TENANT_ID/AZURE_CLIENT_ID/AZURE_CLIENT_SECRET/MAIL_FROM)"),
              std::string::npos)
        << name << ":\n" << out;
    // Start-up must end before the service reports that it is running, so the mail settings are
    // not something it finds out about at the first mail.
    EXPECT_EQ(out.find("✅ Server çalışıyor"), std::string::npos) << name;
  }
  fs::remove_all(workdir("fatal"));
}

TEST_F(MailService, ResetFromRequestToLogin) {
  testing::StandinServer graph;
  auto& pool = *testing::app_db();
  // The clean-up stands at the end of the test and a failed ASSERT returns before it, so a row
  // from an earlier run may still be here.
  pool.query("DELETE FROM mk_dfusr WHERE username = 'pwe_user'");
  // The old password is known and hashed by the database itself, so the 401 near the end means
  // that the reset replaced it. Cost 4 is the lowest bcrypt allows and keeps the insert quick.
  int64_t id = pool.query(
                       "INSERT INTO mk_dfusr (username, email, is_active, password_hash) "
                       "VALUES ('pwe_user', 'pwe.user@example.com', true, crypt('Unutulan.Parola1', gen_salt('bf', 4))) "
                       "RETURNING id")
                   .rows[0]
                   .int64(0);

  int port = testing::free_port();
  auto env = service_env(graph.url());
  env["LISTEN_ADDR"] = "127.0.0.1:" + std::to_string(port);
  fs::remove_all(workdir("run"));  // an old log must not pass for this start
  ServerProcess server(env, workdir("run"));
  ASSERT_TRUE(server.wait_for_output("✅ Server çalışıyor", std::chrono::seconds(60))) << server.output();
  EXPECT_NE(server.output().find("✉️ Graph Mailer hazır"), std::string::npos);
  EXPECT_EQ(server.output().find("⚠️ FRONTEND_URL"), std::string::npos);
  auto url = [&](const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; };
  // The log line and the listening socket are two separate signs of readiness; requests are sent
  // after both.
  ASSERT_TRUE(testing::wait_for_port(port, std::chrono::seconds(10)));

  auth::Claims admin;
  admin.ID = 1000000;
  admin.Username = "admin";
  admin.RoleID = 3;
  admin.RoleCode = "admin";
  // Valid for 300 seconds from now, which has to cover the requests made as administrator below.
  admin.ExpiresAt = std::time(nullptr) + 300;
  std::vector<std::string> as_admin = {"Authorization: Bearer " + auth::GenerateToken(admin, testing::jwt_secret()),
                                       "Content-Type: application/json"};
  std::vector<std::string> anonymous = {"Content-Type: application/json"};

  auto r = testing::http_request("POST", url("/api/test-mail"), as_admin, R"({"to":"deneme@example.com"})");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"message\":\"Mail gönderildi\"}\n");
  r = testing::http_request("POST", url("/api/test-mail"), as_admin, R"({"to":" "})");
  // A blank recipient is refused before anything is sent; the count of mails below relies on that.
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "recipient missing\n");

  r = testing::http_request("POST", url("/api/users/" + std::to_string(id) + "/send-password-mail"), as_admin);
  ASSERT_EQ(r.status, 200) << r.body;
  // The answer is empty: the token goes out by mail and is not handed to the administrator who
  // asked for it.
  EXPECT_EQ(r.body, "");
  auto mails = graph.standin.mails();
  // Two mails from three requests: the test mail and the reset mail, with none from the blank
  // recipient. The reset mail is therefore at index 1, and the assertion guards that access.
  ASSERT_EQ(mails.size(), 2u);
  std::smatch m;
  // The recorded body is JSON, where the quotes around the link are escaped, so the pattern
  // expects a backslash before each. The token is 64 hexadecimal digits, which is 32 bytes. m
  // points into mails[1].body, so mails must stay alive and unchanged until the token is copied
  // out.
  ASSERT_TRUE(std::regex_search(mails[1].body, m, std::regex(R"(href=\\"http://localhost:9000/password-reset/([0-9a-f]{64})\\")")))
      << mails[1].body;
  std::string token = m[1].str();

  std::string redeem = R"({"token":")" + token + R"(","password":"Yeni.Parola2026"})";
  // Sent without an Authorization header: someone who forgot the password cannot log in first, so
  // the token in the body is what admits the request.
  r = testing::http_request("POST", url("/api/password/reset"), anonymous, redeem);
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body, "{\"success\":true}\n");

  r = testing::http_request("POST", url("/api/auth/login"), anonymous,
                            R"({"username":"pwe_user","password":"Yeni.Parola2026"})");
  EXPECT_EQ(r.status, 200) << r.body;
  // The user has just chosen this password, so the login must not demand another change.
  EXPECT_NE(r.body.find("\"force_password_change\":false"), std::string::npos) << r.body;
  r = testing::http_request("POST", url("/api/auth/login"), anonymous,
                            R"({"username":"pwe_user","password":"Unutulan.Parola1"})");
  EXPECT_EQ(r.status, 401);

  // The very same request a second time: a token works once, and the second use gets 400 with a
  // reason of its own instead of setting the password again.
  r = testing::http_request("POST", url("/api/password/reset"), anonymous, redeem);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "reset token already used\n");

  // Neither the link's token nor the client secret is ever logged.
  std::string out = server.output();
  EXPECT_EQ(out.find(token), std::string::npos);
  EXPECT_EQ(out.find(testing::kStandinSecret), std::string::npos);
  // The process has to end before its user row and working directory are removed, since it may
  // still use both while shutting down.
  server.signal(SIGTERM);
  server.wait_exit(std::chrono::seconds(30));
  pool.query("DELETE FROM mk_dfusr WHERE id = $1", {db::Param::i64(id)});
  fs::remove_all(workdir("run"));
}

}  // namespace
}  // namespace korvel
