// The password routes against the application database: the own change,
// the administrator reset, the reset mail through the Graph stand-in and
// the redemption of a reset link.
#include "users/password_handlers.h"

#include "auditlog/activity_log.h"
#include "auth/password_lane.h"
#include "auth/token.h"
#include "db/pg.h"
#include "support/capture_log.h"
#include "support/graph_standin_server.h"
#include "support/lane_blocker.h"
#include "support/test_env.h"
#include "users/password.h"
#include "users/refresh_token.h"
#include "users/reset_token.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <thread>

namespace korvel::users {
namespace {

// Gives each test users named pwt_*, its own copy of the settings and a log of activity entries.
// Tests reach a route through call(), which builds the request, puts claims and path variables in
// the context, and runs the handler with app_deps().
struct PasswordRoutes : ::testing::Test {
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    setenv("JWT_SECRET", "password-test-secret-0123456789", 1);
    settings.jwt_secret = "password-test-secret-0123456789";
    settings.frontend_url = "https://satis.example";
    settings.admin_reset_default_password = "Gecici.Parola1";
    clear();
    testing::activity()->SetObserverForTests([this](const auditlog::ActivityLog& e) {
      // ConcurrentRedemptionsOfOneLinkLetExactlyOneThrough runs handlers on six threads, so the
      // observer may be entered from several at once.
      std::lock_guard lock(entries_mutex);
      entries.push_back(e);
    });
  }
  void TearDown() override {
    testing::activity()->SetObserverForTests(nullptr);
    if (testing::app_db()) clear();
  }
  // The trigger is dropped first: a run that broke off may have left it, and it raises an error on
  // any delete from dfusr_password_reset. Role links follow before the users, since their ids are
  // found through the user names.
  void clear() {
    pool().query("DROP TRIGGER IF EXISTS pwt_keep_links ON dfusr_password_reset");
    pool().query("DELETE FROM dfrole_usr WHERE dfusr_id IN (SELECT id FROM mk_dfusr WHERE username LIKE 'pwt\\_%')");
    pool().query("DELETE FROM mk_dfusr WHERE username LIKE 'pwt\\_%'");
  }
  db::PgPool& pool() { return *testing::app_db(); }
  // The test databases with this fixture's settings.
  AppDeps app_deps() {
    // The settings are copied at each call, so a test may change the settings member and the next
    // request sees it, while dependencies built earlier keep the old values.
    AppDeps d = testing::deps();
    d.settings = std::make_shared<const Settings>(settings);
    return d;
  }

  // Users start with force_password_change set, so a test can see a successful change clear it. An
  // empty email is stored as NULL, and the low bcrypt cost of 4 keeps the many hashes quick.
  // Returns the id the database assigned.
  int64_t make_user(const std::string& name, const std::string& password, const std::string& email = "",
                    bool active = true, int64_t role = 1) {
    auto rs = pool().query(
        "INSERT INTO mk_dfusr (username, email, is_active, password_hash, force_password_change) "
        "VALUES ($1, NULLIF($2, ''), $3, crypt($4, gen_salt('bf', 4)), true) RETURNING id",
        {db::Param::str(name), db::Param::str(email), db::Param::boolean(active), db::Param::str(password)});
    int64_t id = rs.rows[0].int64(0);
    pool().query("INSERT INTO dfrole_usr (dfusr_id, dfrole_id) VALUES ($1, $2)", {db::Param::i64(id), db::Param::i64(role)});
    return id;
  }
  std::string hash_of(int64_t id) {
    return pool().query("SELECT password_hash FROM mk_dfusr WHERE id = $1", {db::Param::i64(id)}).rows[0].text(0);
  }
  bool forced(int64_t id) {
    return pool().query("SELECT force_password_change FROM mk_dfusr WHERE id = $1", {db::Param::i64(id)}).rows[0].boolean(0);
  }
  // Returns the digest, not the plain token: it suits Consume(), but would not work as a cookie
  // value.
  std::string refresh_token_of(int64_t id) {
    RefreshToken t = GenerateRefreshToken();
    RefreshTokenRepository(pool()).IssueRefreshToken(id, t.hash, std::chrono::system_clock::now() + std::chrono::hours(1));
    return t.hash;
  }
  // Department codes and session id are fixed values, there so that a test can check that a newly
  // issued token carries them over.
  static auth::Claims caller(int64_t id, std::string name, int64_t role_id, std::string role_code) {
    auth::Claims c;
    c.ID = id;
    c.Username = std::move(name);
    c.RoleID = role_id;
    c.RoleCode = std::move(role_code);
    c.DepartmentCodes = std::vector<std::string>{"SATIS", "IHRACAT"};
    c.SessionID = "s-1";
    return c;
  }
  using Handler = void (*)(const AppDeps&, http::Request&, http::Response&);
  // Without claims the request counts as not signed in. The id becomes the path variable of the
  // routes that name a user, and passing deps replaces the fixture's own, for example to share one
  // password lane between calls.
  http::Response call(Handler h, const std::string& body, const std::optional<auth::Claims>& claims,
                      std::optional<std::string> id = std::nullopt, std::optional<AppDeps> deps = std::nullopt) {
    auto req = http::make_request("POST", "/api/x", body);
    if (claims) auth::WithClaims(req.ctx, std::make_shared<auth::Claims>(*claims));
    if (id) req.ctx.path_vars = {{"id", *id}};
    http::Response res;
    testing::handle(h, deps ? *deps : app_deps(), req, res);
    return res;
  }
  // Returns copies made under the lock, so the caller can go through them while handlers are still
  // logging.
  std::vector<auditlog::ActivityLog> logged(const std::string& type) {
    std::lock_guard lock(entries_mutex);
    std::vector<auditlog::ActivityLog> out;
    for (const auto& e : entries)
      if (e.ActionType == type) out.push_back(e);
    return out;
  }

  Settings settings;
  std::mutex entries_mutex;
  std::vector<auditlog::ActivityLog> entries;
};

// Each refusal must leave the hash and the force flag as they were, checked once after all cases.
// In the case over 72 bytes the password is "Aa1!" plus 70 letters, 74 bytes, and the wrong
// current password differs from the right one in case only.
TEST_F(PasswordRoutes, OwnChangeRefusals) {
  int64_t id = make_user("pwt_self", "Eski.Parola1");
  auto me = caller(id, "pwt_self", 1, "sales");
  struct Case {
    std::string name, body;
    bool with_claims;
    int status;
    std::string message;
  } cases[] = {
      {"no claims", R"({"current_password":"Eski.Parola1","new_password":"Yeni.Parola1"})", false, 401, "unauthorized"},
      {"not JSON", "{", true, 400, "invalid payload"},
      {"empty field", R"({"current_password":"Eski.Parola1","new_password":""})", true, 422, "password fields required"},
      {"wrong current", R"({"current_password":"eski.parola1","new_password":"Yeni.Parola1"})", true, 401, "mevcut şifre hatalı"},
      {"policy", R"({"current_password":"Eski.Parola1","new_password":"yeniparola1!"})", true, 422,
       "Parola en az 1 büyük harf içermeli"},
      {"over 72 bytes", R"({"current_password":"Eski.Parola1","new_password":"Aa1!)" + std::string(70, 'x') + R"("})",
       true, 422, "Parola en fazla 72 bayt olabilir"},
  };
  std::string before = hash_of(id);
  for (const auto& c : cases) {
    auto res = call(FirstPasswordChangeHandler, c.body, c.with_claims ? std::optional(me) : std::nullopt);
    EXPECT_EQ(res.status, c.status) << c.name;
    EXPECT_EQ(res.body, c.message + "\n") << c.name;
  }
  EXPECT_EQ(hash_of(id), before);
  EXPECT_TRUE(forced(id));
}

TEST_F(PasswordRoutes, OwnChangeRevokesOldRefreshTokensAndIssuesAnUnforcedToken) {
  int64_t id = make_user("pwt_first", "Eski.Parola1");
  std::string old1 = refresh_token_of(id), old2 = refresh_token_of(id);
  auto me = caller(id, "pwt_first", 1, "sales");
  // Set in the caller's claims so that the check on the new token below proves the flag was
  // cleared and not merely absent.
  me.ForcePasswordChange = true;

  auto res = call(FirstPasswordChangeHandler, R"({"current_password":"Eski.Parola1","new_password":" Yeni.Parola1 "})", me);
  ASSERT_EQ(res.status, 200) << res.body;
  std::smatch m;
  // The raw string needs the delimiter re because the pattern itself contains a closing
  // parenthesis followed by a quote, which would end a plain one. The match covers the whole body,
  // including field order and the final newline.
  ASSERT_TRUE(std::regex_match(res.body, m, std::regex(
      R"re(\{"token":"([^"]+)","user":\{"force_password_change":false,"id":)re" + std::to_string(id) +
      R"re(,"username":"pwt_first"\}\}\n)re")));
  auto claims = auth::ValidateToken(m[1].str(), testing::jwt_secret());
  EXPECT_FALSE(claims->ForcePasswordChange);
  EXPECT_EQ(claims->RoleID, 1);
  EXPECT_EQ(claims->RoleCode, "sales");
  // These values exist only in the caller's claims, so finding them here shows that they were
  // taken from the old token.
  EXPECT_EQ(claims->DepartmentCodes, me.DepartmentCodes);
  EXPECT_EQ(claims->SessionID, "s-1");

  EXPECT_FALSE(forced(id));
  EXPECT_TRUE(BcryptMatches(hash_of(id), " Yeni.Parola1 "));  // stored as typed, blanks included
  RefreshTokenRepository tokens(pool());
  // Both earlier tokens must be dead, so that a session opened with the old password cannot be
  // renewed.
  EXPECT_FALSE(tokens.Consume(old1).renewed_owner());
  EXPECT_FALSE(tokens.Consume(old2).renewed_owner());
  // The session goes on with a new refresh token.
  std::string cookie = res.headers.get("Set-Cookie");
  ASSERT_TRUE(cookie.starts_with("mk_refresh=")) << cookie;
  // "mk_refresh=" is 11 characters long and the token 64, hence substr(11, 64). Consume() expects
  // the digest, so the plain cookie value is hashed first.
  EXPECT_EQ(tokens.Consume(HashRefreshToken(cookie.substr(11, 64))).renewed_owner(), id);

  auto done = logged("force_password_change_completed");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].ErrorMessage, "self_change");
  EXPECT_EQ(done[0].UserID, auditlog::IntUserIDToUUID(id));
}

// A manager may reset an ordinary user but not an administrator, who has role 3. The password "
// kısa " would fail the policy for its length, yet is accepted here with its blanks: the policy
// does not apply to a reset by an administrator.
TEST_F(PasswordRoutes, AdministratorReset) {
  int64_t user = make_user("pwt_user", "Kendi.Parola1");
  int64_t admin = make_user("pwt_admin", "Admin.Parola1", "", true, 3);
  auto administrator = caller(1000000, "admin", 3, "admin");
  auto manager = caller(1000001, "manager", 2, "manager");
  struct Case {
    std::string name;
    auth::Claims by;
    std::string id, body;
    int status;
    std::string message;      // for a refusal
    std::string new_password; // for a success
  } cases[] = {
      {"bad id", administrator, "x", "", 400, "invalid user id", ""},
      {"zero id", administrator, "0", "", 400, "invalid user id", ""},
      {"no such user", administrator, "999999999", "", 404, "user not found", ""},
      {"body not JSON", administrator, std::to_string(user), "password=x", 400, "invalid payload", ""},
      {"administrator by a non-administrator", manager, std::to_string(admin), "", 403, "forbidden", ""},
      {"empty body: the temporary password", administrator, std::to_string(user), "", 200, "", "Gecici.Parola1"},
      {"named password, taken as sent", administrator, std::to_string(user), R"({"password":" kısa "})", 200, "", " kısa "},
      {"empty password: the temporary one", manager, std::to_string(user), R"({"password":""})", 200, "", "Gecici.Parola1"},
      {"administrator by an administrator", administrator, std::to_string(admin), "{}", 200, "", "Gecici.Parola1"},
  };
  for (const auto& c : cases) {
    // make_user and every successful reset set the flag, so it is cleared before each case;
    // otherwise the checks on forced() would prove nothing.
    pool().query("UPDATE mk_dfusr SET force_password_change = false WHERE id IN ($1, $2)",
                 {db::Param::i64(user), db::Param::i64(admin)});
    // Cases with an id that names nobody fall back to the ordinary user, who must then be found
    // unchanged.
    int64_t target = c.id == std::to_string(admin) ? admin : user;
    std::string before = hash_of(target);
    std::string refresh = refresh_token_of(target);
    auto res = call(AdminResetPasswordHandler, c.body, c.by, c.id);
    EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
    if (c.status != 200) {
      EXPECT_EQ(res.body, c.message + "\n") << c.name;
      EXPECT_EQ(hash_of(target), before) << c.name;
      EXPECT_FALSE(forced(target)) << c.name;
      continue;
    }
    EXPECT_EQ(res.body, "{\"success\":true}\n") << c.name;
    EXPECT_TRUE(BcryptMatches(hash_of(target), c.new_password)) << c.name;
    EXPECT_TRUE(forced(target)) << c.name;
    // A reset also ends the target's sessions: the refresh token issued before the call can no
    // longer be used.
    EXPECT_FALSE(RefreshTokenRepository(pool()).Consume(refresh).renewed_owner()) << c.name;
  }
  // Four of the nine cases succeed, and refusals must leave no entry of this type.
  EXPECT_EQ(logged("ADMIN_PASSWORD_RESET").size(), 4u);
}

// With no password in the request and none in the settings there is nothing to set, so the route
// must refuse and keep the old hash rather than store an empty password.
TEST_F(PasswordRoutes, AdministratorResetWithoutAnyPasswordIsRefused) {
  int64_t user = make_user("pwt_nodefault", "Kendi.Parola1");
  settings.admin_reset_default_password.clear();
  auto res = call(AdminResetPasswordHandler, "", caller(1000000, "admin", 3, "admin"), std::to_string(user));
  EXPECT_EQ(res.status, 400);
  EXPECT_TRUE(BcryptMatches(hash_of(user), "Kendi.Parola1"));
}

// Hashing waits for the password lane like a login does: with the lane
// held and no room in its queue, each route answers 503 at once and
// changes nothing, and the reset link stays usable.
TEST_F(PasswordRoutes, PasswordWorkWithTheLaneFullIsRefusedWith503) {
  int64_t id = make_user("pwt_lane", "Eski.Parola1", "l@x.com");
  ResetToken link = GenerateResetToken();
  ResetTokenRepository tokens(pool());
  tokens.Insert(id, link.hash, std::chrono::system_clock::now() + std::chrono::minutes(30));
  AppDeps deps = app_deps();
  // One thread and no queue: once the blocker holds the thread, further work has no place to wait.
  // max_wait is 10 seconds while the loop allows 2, so an answer that came from waiting the time
  // out would fail the test.
  deps.password_lane = std::make_shared<auth::PasswordLane>(
      auth::PasswordLane::Options{.threads = 1, .queue = 0, .max_wait = std::chrono::seconds(10)});
  testing::Blocker holder(*deps.password_lane);

  struct Case {
    std::string name;
    Handler handler;
    std::string body;
    std::optional<auth::Claims> by;
    std::optional<std::string> id;
  } cases[] = {
      {"own change", FirstPasswordChangeHandler, R"({"current_password":"Eski.Parola1","new_password":"Yeni.Parola1"})",
       caller(id, "pwt_lane", 1, "sales"), std::nullopt},
      {"administrator reset", AdminResetPasswordHandler, "", caller(1000000, "admin", 3, "admin"), std::to_string(id)},
      {"reset link", ResetPasswordHandler, R"({"token":")" + link.plain + R"(","password":"Yeni.Parola1"})",
       std::nullopt, std::nullopt},
  };
  std::string before = hash_of(id);
  for (const auto& c : cases) {
    auto begin = std::chrono::steady_clock::now();
    // The same deps go into each call, since the blocker holds only this lane; the default
    // app_deps() would not use it.
    auto res = call(c.handler, c.body, c.by, c.id, deps);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2)) << c.name;
    EXPECT_EQ(res.status, 503) << c.name;
    EXPECT_EQ(res.body, "Sunucu yoğun, lütfen birkaç saniye sonra tekrar deneyin\n") << c.name;
    EXPECT_EQ(res.headers.get("Retry-After"), "5") << c.name;
  }
  EXPECT_EQ(hash_of(id), before);
  EXPECT_EQ(tokens.State(link.hash), ResetTokenState::Usable);
  holder.release_now();
  // Waits until the blocker's job has really ended. With a queue of 0, a request sent while the
  // thread was still finishing could get another 503.
  holder.outcome.wait();

  // With the lane free again the same change goes through.
  auto res = call(FirstPasswordChangeHandler, cases[0].body, cases[0].by, std::nullopt, deps);
  EXPECT_EQ(res.status, 200) << res.body;
  EXPECT_TRUE(BcryptMatches(hash_of(id), "Yeni.Parola1"));
}

// Adds a local server in place of Graph that keeps the mails sent to it. Only handlers called with
// deps_with() get a mailer pointed at it, and the settings passed in decide whether its sign-in
// succeeds.
struct ResetMail : PasswordRoutes {
  testing::StandinServer graph;
  AppDeps deps_with(mail::GraphSettings settings) {
    AppDeps d = app_deps();
    d.mailer = std::make_shared<mail::GraphMailer>(std::move(settings));
    return d;
  }
  // The token of the link in the newest mail.
  std::string mailed_token() {
    // The copy must stay in a named variable until the end, because the match results point into
    // the body of its last mail.
    auto mails = graph.standin.mails();
    if (mails.empty()) return {};
    std::smatch m;
    // The HTML travels inside a JSON string, where quotes are escaped, so the pattern expects a
    // backslash before each quote. The address must agree with frontend_url in SetUp.
    std::regex link(R"(href=\\"https://satis.example/password-reset/([0-9a-f]{64})\\")");
    return std::regex_search(mails.back().body, m, link) ? m[1].str() : "";
  }
  // Sends no claims: whoever redeems a link is not signed in, and the token alone names the user.
  http::Response redeem(const std::string& body) { return call(ResetPasswordHandler, body, std::nullopt); }
};

TEST_F(ResetMail, NothingIsSentForMissingInactiveOrAddresslessUsers) {
  auto admin = caller(1000000, "admin", 3, "admin");
  // An unknown id, an id that is no number, an inactive user and one without an address. All four
  // get the same empty 200, so the answer alone does not show that nothing was sent.
  std::string ids[] = {"999999999", "abc", std::to_string(make_user("pwt_off", "X.parola1", "off@x.com", false)),
                       std::to_string(make_user("pwt_noaddr", "X.parola1", ""))};
  for (const auto& id : ids) {
    auto res = call(SendPasswordResetMailHandler, "", admin, id, deps_with(graph.settings()));
    EXPECT_EQ(res.effective_status(), 200) << id;
    EXPECT_EQ(res.body, "") << id;
    EXPECT_FALSE(res.headers.has("Content-Type")) << id;
  }
  EXPECT_TRUE(graph.standin.mails().empty());
  EXPECT_TRUE(logged("force_password_change_started").empty());
}

TEST_F(ResetMail, FailuresAreReportedNotHidden) {
  testing::CaptureLog log;
  int64_t id = make_user("pwt_mailfail", "X.parola1", "pwt@x.com");
  auto admin = caller(1000000, "admin", 3, "admin");
  auto wrong_secret = graph.settings();
  wrong_secret.client_secret = "wrong";

  auto res = call(SendPasswordResetMailHandler, "", admin, std::to_string(id), deps_with(wrong_secret));
  EXPECT_EQ(res.status, 502);
  // Only the beginning is compared, as the rest of the text comes from the server's reply. The
  // cause has to reach the administrator, who would otherwise take the mail as sent.
  EXPECT_TRUE(res.body.starts_with("reset mail could not be sent: graph request: token: 401")) << res.body;

  // A blank value must count as not set. The change takes effect because deps_with() copies the
  // settings again for the next call.
  settings.frontend_url = " ";
  res = call(SendPasswordResetMailHandler, "", admin, std::to_string(id), deps_with(graph.settings()));
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.body, "FRONTEND_URL is not set: the reset link would lead nowhere\n");
  EXPECT_TRUE(graph.standin.mails().empty());
  EXPECT_TRUE(logged("force_password_change_started").empty());
}

TEST_F(ResetMail, LinkIsMailedRedeemedOnceAndOnlyOnce) {
  // The address is stored with blanks around it, and the mail must go out all the same.
  int64_t id = make_user("pwt_reset", "Unutulan.Parola1", " pwt.reset@varnetekstil.com.tr ");
  std::string refresh = refresh_token_of(id);
  auto res = call(SendPasswordResetMailHandler, "", caller(1000000, "admin", 3, "admin"), std::to_string(id),
                  deps_with(graph.settings()));
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(res.body, "");
  std::string token = mailed_token();
  ASSERT_EQ(token.size(), 64u) << graph.standin.mails().back().body;
  EXPECT_NE(graph.standin.mails().back().body.find(R"("subject":"Parola Sıfırlama")"), std::string::npos);
  // The table holds the digest, not the token from the mail. The window from 29 to 31 minutes
  // allows a minute either way around a lifetime of 30.
  auto stored = pool().query(
      "SELECT dfusr_id, expires_at BETWEEN now() + interval '29 minutes' AND now() + interval '31 minutes' "
      "FROM dfusr_password_reset WHERE token = $1",
      {db::Param::str(HashRefreshToken(token))});
  ASSERT_EQ(stored.rows.size(), 1u);
  EXPECT_EQ(stored.rows[0].int64(0), id);
  EXPECT_TRUE(stored.rows[0].boolean(1));
  auto started = logged("force_password_change_started");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].ErrorMessage, "admin_reset");

  // The steps run in this order against a single link. The refusals before "redeemed" must not
  // spend it, and the last step sends a different password so that the hash check below would
  // notice a second write.
  struct Step {
    std::string name, body;
    int status;
    std::string answer;
  } steps[] = {
      {"not JSON", "token=" + token, 400, "invalid payload\n"},
      {"no password", R"({"token":")" + token + R"("})", 422, "token and password required\n"},
      {"policy refusal leaves the link usable", R"({"token":")" + token + R"(","password":"kisa"})", 422,
       "Parola en az 8 karakter olmalı\n"},
      {"unknown token", R"({"token":"0123","password":"Yeni.Parola1"})", 400, "reset token invalid\n"},
      {"redeemed", R"({"token":")" + token + R"(","password":"Yeni.Parola1"})", 200, "{\"success\":true}\n"},
      {"redeemed again", R"({"token":")" + token + R"(","password":"Baska.Parola2"})", 400, "reset token already used\n"},
  };
  for (const auto& s : steps) {
    auto r = redeem(s.body);
    EXPECT_EQ(r.status, s.status) << s.name;
    EXPECT_EQ(r.body, s.answer) << s.name;
  }
  EXPECT_TRUE(BcryptMatches(hash_of(id), "Yeni.Parola1"));
  EXPECT_FALSE(forced(id));
  EXPECT_FALSE(RefreshTokenRepository(pool()).Consume(refresh).renewed_owner());
  auto done = logged("force_password_change_completed");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].ErrorMessage, "reset_link");
}

TEST_F(ResetMail, ExpiredAndInactiveLinksAreRefused) {
  int64_t id = make_user("pwt_expired", "Eski.Parola1", "e@x.com");
  ResetToken expired = GenerateResetToken(), inactive = GenerateResetToken();
  ResetTokenRepository tokens(pool());
  // Already a second past its expiry when inserted, so the test does not have to wait.
  tokens.Insert(id, expired.hash, std::chrono::system_clock::now() - std::chrono::seconds(1));
  int64_t off = make_user("pwt_gone", "Eski.Parola1", "g@x.com");
  tokens.Insert(off, inactive.hash, std::chrono::system_clock::now() + std::chrono::minutes(30));
  // The user is switched off after the link was issued, so the account has to be checked at
  // redemption and not only when the mail is sent.
  pool().query("UPDATE mk_dfusr SET is_active = false WHERE id = $1", {db::Param::i64(off)});

  auto r = redeem(R"({"token":")" + expired.plain + R"(","password":"Yeni.Parola1"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "reset token expired\n");
  r = redeem(R"({"token":")" + inactive.plain + R"(","password":"Yeni.Parola1"})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body, "reset token invalid\n");
  EXPECT_EQ(tokens.State(inactive.hash), ResetTokenState::Usable);  // rolled back, not spent
  EXPECT_TRUE(BcryptMatches(hash_of(id), "Eski.Parola1"));
  EXPECT_TRUE(BcryptMatches(hash_of(off), "Eski.Parola1"));
}

// A password written by any way ends every other open reset link of the
// user, in the same transaction as the password: when the links cannot be
// dropped the password stays too, and the links keep working.
TEST_F(ResetMail, APasswordChangeEndsTheUsersOtherOpenLinks) {
  auto admin = caller(1000000, "admin", 3, "admin");
  struct Case {
    std::string name;
    // Changes the user's password (its first link at hand); the password set.
    std::function<std::pair<http::Response, std::string>(int64_t id, const ResetToken& first)> change;
    // All three ways answer 500 here, because a failed delete is a server error and not a fault in
    // the request.
    int refused_status;  // with the links refusing to go
  } cases[] = {
      {"a redeemed link",
       [&](int64_t, const ResetToken& first) {
         return std::pair{redeem(R"({"token":")" + first.plain + R"(","password":"Yeni.Parola1"})"), std::string("Yeni.Parola1")};
       },
       500},
      {"the own change",
       [&](int64_t id, const ResetToken&) {
         return std::pair{call(FirstPasswordChangeHandler, R"({"current_password":"Eski.Parola1","new_password":"Kendi.Parola2"})",
                               caller(id, "pwt_gen", 1, "sales")),
                          std::string("Kendi.Parola2")};
       },
       500},
      {"an administrator's reset",
       [&](int64_t id, const ResetToken&) {
         return std::pair{call(AdminResetPasswordHandler, "", admin, std::to_string(id)), std::string("Gecici.Parola1")};
       },
       500},
  };
  ResetTokenRepository tokens(pool());
  for (const auto& c : cases) {
    for (bool links_refuse : {true, false}) {
      // The same user name is used in every round, so the previous round's user has to go first.
      clear();
      int64_t id = make_user("pwt_gen", "Eski.Parola1", "gen@x.com");
      ResetToken first = GenerateResetToken(), second = GenerateResetToken();
      for (const auto* t : {&first, &second})
        tokens.Insert(id, t->hash, std::chrono::system_clock::now() + std::chrono::minutes(30));
      // The trigger raises an error before each delete, which aborts the transaction around it.
      // The function is created with OR REPLACE because it survives from case to case; only the
      // trigger is dropped in between.
      if (links_refuse) {
        pool().query("CREATE OR REPLACE FUNCTION pwt_keep_links() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "RAISE EXCEPTION 'links kept'; END $$");
        pool().query("CREATE TRIGGER pwt_keep_links BEFORE DELETE ON dfusr_password_reset "
                     "FOR EACH ROW EXECUTE FUNCTION pwt_keep_links()");
      }
      auto [res, password] = c.change(id, first);
      // Dropped before the checks, so that a failure below cannot leave it in place for the next
      // round's clear().
      if (links_refuse) pool().query("DROP TRIGGER pwt_keep_links ON dfusr_password_reset");
      std::string label = c.name + (links_refuse ? ", links refusing to go" : "");
      if (links_refuse) {
        EXPECT_EQ(res.status, c.refused_status) << label << ": " << res.body;
        EXPECT_TRUE(BcryptMatches(hash_of(id), "Eski.Parola1")) << label;
        // The second link is examined because no case uses it for its change; still usable means
        // the failed delete was rolled back.
        EXPECT_EQ(tokens.State(second.hash), ResetTokenState::Usable) << label;
        continue;
      }
      EXPECT_EQ(res.effective_status(), 200) << label << ": " << res.body;
      EXPECT_TRUE(BcryptMatches(hash_of(id), password)) << label;
      auto later = redeem(R"({"token":")" + second.plain + R"(","password":"Sonra.Parola3"})");
      EXPECT_EQ(later.status, 400) << label;
      // "invalid", not "already used": the second link was removed with the change, whereas a
      // redeemed link is still known as spent.
      EXPECT_EQ(later.body, "reset token invalid\n") << label;
      EXPECT_TRUE(BcryptMatches(hash_of(id), password)) << label << ": the later link set nothing";
    }
  }
  // Comes last because PostgreSQL will not drop a function that a trigger still uses.
  pool().query("DROP FUNCTION IF EXISTS pwt_keep_links()");
}

// Six threads redeem the same link, each with a password of its own ending in its index, so the
// final hash tells whose change was stored. It must belong to the one request that got 200.
TEST_F(ResetMail, ConcurrentRedemptionsOfOneLinkLetExactlyOneThrough) {
  int64_t id = make_user("pwt_race", "Eski.Parola1", "r@x.com");
  ResetToken token = GenerateResetToken();
  ResetTokenRepository(pool()).Insert(id, token.hash, std::chrono::system_clock::now() + std::chrono::minutes(30));
  constexpr int kRacers = 6;
  std::vector<http::Response> answers(kRacers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRacers; ++i)
    threads.emplace_back([&, i] {
      // Each thread writes only its own element and the vector is never resized, so no lock is
      // needed; the answers are read after all threads have been joined.
      answers[i] = redeem(R"({"token":")" + token.plain + R"(","password":"Yarisan.Parola)" + std::to_string(i) + R"("})");
    });
  for (auto& t : threads) t.join();
  int winners = 0, winner = -1;
  for (int i = 0; i < kRacers; ++i) {
    if (answers[i].status == 200) {
      ++winners;
      winner = i;
    } else {
      // The losers must learn that the link was spent, not that it is unknown or that the server
      // failed.
      EXPECT_EQ(answers[i].body, "reset token already used\n");
    }
  }
  ASSERT_EQ(winners, 1);
  EXPECT_TRUE(BcryptMatches(hash_of(id), "Yarisan.Parola" + std::to_string(winner)));
}

}  // namespace
}  // namespace korvel::users
