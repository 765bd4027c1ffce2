/*
 * Runs the login, refresh and logout handlers against a real application database and checks the
 * answers, cookies and rows they leave behind. The Login fixture seeds users in both the older
 * table dfusr and the application table mk_dfusr, records the activity log, and sends requests
 * straight to a handler. Refresh builds on that fixture: it cuts the token out of a login's
 * Set-Cookie header and feeds it to later requests, so a test can follow one login through its
 * rotations. The Password and RefreshToken tests need no database and check hashing alone.
 */
#include "users/login_handler.h"
#include "users/logout_handler.h"
#include "users/password_handlers.h"
#include "users/refresh_handler.h"
#include "users/refresh_token.h"

#include "auditlog/activity_log.h"
#include "auth/token.h"
#include "db/pg.h"
#include "base/json_reader.h"
#include "support/test_env.h"
#include "users/password.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <thread>

namespace korvel::users {
namespace {

// Older users keep ids of their own range (below 1,000,000); application
// users get theirs from the table's identity.
void clear_users(db::PgPool& pool) {
  // The role links go first because they are found through the ids in mk_dfusr; once those rows
  // are deleted the subquery would find nothing. The backslash makes the underscore literal in
  // LIKE, and lower() is needed to catch 'IDT_App'.
  pool.query("DELETE FROM dfrole_usr WHERE dfusr_id IN (SELECT id FROM mk_dfusr WHERE lower(username) LIKE 'idt\\_%')");
  pool.query("DELETE FROM mk_dfusr WHERE lower(username) LIKE 'idt\\_%'");
  // Covers the fixed ids that SetUp inserts, 900101 to 900103, with some room for more. A new
  // older user in these tests must take an id inside this range or it stays in the table.
  pool.query("DELETE FROM dfusr WHERE id BETWEEN 900101 AND 900109");
}

// Each test starts from the same six users: three in dfusr with fixed ids and three in mk_dfusr
// whose ids the database assigns. Role 1 is linked only to IDT_App, which is why its tokens carry
// a role code.
class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    setenv("JWT_SECRET", "identity-test-secret-0123456789", 1);
    // Rows left by a run that broke off would otherwise collide with the fixed ids inserted next.
    clear_users(pool());
    // The three rows cover the forms an older password takes here: plain text with blanks around
    // it, a bcrypt hash, and an inactive account. crypt() with gen_salt('bf') yields a $2a$
    // prefix, so the replace turns it into $2y$ to exercise that variant.
    pool().query(
        "INSERT INTO dfusr (id, code, upass, email, is_active, dfrole_id) VALUES "
        "(900101, 'idt_plain', ' Plain.Pass1 ', 'idt.plain@example.com', true, 1), "
        "(900102, 'idt_bcrypt', replace(crypt('Bc.Pass2', gen_salt('bf', 10)), '$2a$', '$2y$'), "
        "'idt.bc@example.com', true, 2), "
        "(900103, 'idt_inactive', 'Ina.Pass3', NULL, false, 1)");
    pool().query(
        "INSERT INTO mk_dfusr (username, email, is_active, password_hash) VALUES "
        "('IDT_App', 'idt.app@example.com', true, crypt('App.Pass4', gen_salt('bf', 10))), "
        "('idt_app_off', NULL, false, crypt('Off.Pass5', gen_salt('bf', 10))), "
        "('idt_forced', NULL, true, crypt('Frc.Pass6', gen_salt('bf', 10)))");
    pool().query("UPDATE mk_dfusr SET force_password_change = true WHERE username = 'idt_forced'");
    pool().query("INSERT INTO dfrole_usr (dfusr_id, dfrole_id) SELECT id, 1 FROM mk_dfusr WHERE username = 'IDT_App'");
    // The callback captures this fixture, so it must be taken out again before the fixture dies;
    // TearDown does that first.
    testing::activity()->SetObserverForTests([this](const auditlog::ActivityLog& e) { entries.push_back(e); });
  }
  void TearDown() override {
    testing::activity()->SetObserverForTests(nullptr);
    // GoogleTest calls TearDown even when SetUp stopped early, so the pool may be absent here and
    // pool() would dereference null.
    if (testing::app_db()) clear_users(pool());
  }
  db::PgPool& pool() { return *testing::app_db(); }

  http::Response login(const std::string& body) {
    auto req = http::make_request("POST", "/api/auth/login", body);
    http::Response res;
    testing::handle(LoginHandler, testing::deps(), req, res);
    return res;
  }
  // The values are pasted in without JSON escaping, so a user name or password with a quote or a
  // backslash would produce a broken body.
  static std::string body(const std::string& user, const std::string& pw) {
    return R"({"username":")" + user + R"(","password":")" + pw + R"("})";
  }
  // Returns an empty string when the user has no row in mk_dfusr, so a missing migration shows up
  // as a failed hash check rather than a bad index.
  std::string stored_hash(int64_t id) {
    auto rs = pool().query("SELECT password_hash FROM mk_dfusr WHERE id = $1", {db::Param::i64(id)});
    return rs.empty() ? "" : rs.rows[0].text(0);
  }

  std::vector<auditlog::ActivityLog> entries;
};

TEST_F(Login, RefusalsAndSuccessOfApplicationUsers) {
  // One text serves a wrong password, an inactive account and an unknown name, so the answer does
  // not tell which of them applied. The cases below rely on the texts being identical.
  const std::string bad = "Kullanıcı adı veya parola hatalı\n";
  struct Case {
    std::string name, body;
    int status;
    std::string message;  // empty for a success
  } cases[] = {
      {"name case-insensitive and trimmed", body(" idt_app ", "App.Pass4"), 200, ""},
      {"password not trimmed on this path", body("IDT_App", " App.Pass4"), 401, bad},
      {"wrong password", body("IDT_App", "App.Pass5"), 401, bad},
      {"inactive application user", body("idt_app_off", "Off.Pass5"), 401, bad},
      {"inactive older user", body("idt_inactive", "Ina.Pass3"), 401, bad},
      {"empty password", body("IDT_App", ""), 401, bad},
      {"blank user name", body("  ", "x"), 401, bad},
      {"unknown user", body("idt_nobody", "x"), 401, bad},
      {"body not JSON", "{", 400, "Geçersiz JSON\n"},
      {"wrong type", R"({"username":1,"password":"x"})", 400, "Geçersiz JSON\n"},
  };
  for (const auto& c : cases) {
    auto res = login(c.body);
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    // An empty message marks the success case, whose body is a JSON document checked in the next
    // test. For refusals the absence of a cookie matters as much as the text.
    if (!c.message.empty()) {
      EXPECT_EQ(res.body, c.message) << c.name;
      EXPECT_FALSE(res.headers.has("Set-Cookie")) << c.name;
    }
  }
}

TEST_F(Login, ResponseCarriesTokenUserPermissionsAndRefreshCookie) {
  auto res = login(body("idt_app", "App.Pass4"));
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  auto doc = json::parse(res.body);
  const auto& obj = json::as_object(doc);
  EXPECT_TRUE(obj.at("permissions").is_array());
  auto claims = auth::ValidateToken(std::string(obj.at("token").as_string()), testing::jwt_secret());
  // The name was typed as "idt_app"; the token has to carry the spelling stored in mk_dfusr.
  EXPECT_EQ(claims->Username, "IDT_App");
  EXPECT_EQ(claims->RoleID, 1);
  EXPECT_EQ(claims->RoleCode, "sales");
  const auto& user = obj.at("user").as_object();
  EXPECT_EQ(user.at("role_code").as_string(), "sales");
  EXPECT_EQ(user.at("force_password_change").as_bool(), false);
  EXPECT_FALSE(user.contains("password_hash"));
  // regex_match must cover the whole header, so an additional attribute, such as Secure on this
  // plain request, or a different order fails the test.
  EXPECT_TRUE(std::regex_match(res.headers.get("Set-Cookie"),
                               std::regex("mk_refresh=[0-9a-f]{64}; Path=/; Expires=[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} "
                                          "\\d{4} \\d{2}:\\d{2}:\\d{2} GMT; HttpOnly; SameSite=Lax")))
      << res.headers.get("Set-Cookie");
  // The id was assigned by the database, so it is taken from the token's claims.
  auto rs = pool().query("SELECT last_login_at IS NOT NULL FROM mk_dfusr WHERE id = $1", {db::Param::i64(claims->ID)});
  EXPECT_TRUE(rs.rows[0].boolean(0));
}

// The older user's id, 900101, is kept in mk_dfusr. Because the new hash covers the typed text
// with its two leading blanks, and application logins do not trim the password, "Plain.Pass1"
// alone no longer matches after this login.
TEST_F(Login, PlainTextOlderUserIsMigratedWithHashOfTypedPassword) {
  // Both sides are trimmed for the comparison; the hash is of the text as typed.
  auto res = login(body("IDT_PLAIN", "  Plain.Pass1"));
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  auto doc = json::parse(res.body);
  const auto& user = json::as_object(doc).at("user").as_object();
  EXPECT_EQ(user.at("id").as_int64(), 900101);
  EXPECT_TRUE(user.at("force_password_change").as_bool());
  EXPECT_EQ(user.at("role_code").as_string(), "");  // no dfrole_usr link prepared
  std::string hash = stored_hash(900101);
  EXPECT_TRUE(hash.starts_with("$2b$10$"));
  EXPECT_TRUE(BcryptMatches(hash, "  Plain.Pass1"));
  EXPECT_FALSE(BcryptMatches(hash, "Plain.Pass1"));
  // Asserted rather than expected, since the next lines index the first entry. One login must log
  // exactly one migration.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].ActionType, "LEGACY_USER_MIGRATED");
  EXPECT_EQ(entries[0].ActionCategory, "security");
  EXPECT_EQ(entries[0].Description, "dfusr -> mk_dfusr on login");
  auto claims = auth::ValidateToken(std::string(json::as_object(doc).at("token").as_string()), testing::jwt_secret());
  EXPECT_FALSE(claims->DepartmentCodes.has_value());  // not read for a just-migrated user
}

// idt_bcrypt has no row in mk_dfusr at first, so the upper-case email can only be resolved through
// dfusr. The second login comes after the migration and checks that a wrong password is still
// refused then.
TEST_F(Login, BcryptOlderUserLogsInByEmailThroughOlderTable) {
  auto res = login(body("IDT.BC@example.com", "Bc.Pass2"));
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  EXPECT_EQ(json::as_object(json::parse(res.body)).at("user").as_object().at("id").as_int64(), 900102);
  EXPECT_EQ(login(body("idt_bcrypt", "Bc.Pass3")).effective_status(), 401);
}

// The update below touches mk_dfusr alone, so it does not bring dfusr into line with the new
// password. An email lookup that trusted the older row could accept the old password and write its
// hash over the new one.
TEST_F(Login, EmailLoginOfMigratedUserChecksItsCurrentPassword) {
  ASSERT_EQ(login(body("idt_plain", "Plain.Pass1")).effective_status(), 200);
  // The user sets a password of its own (as the first password change does).
  pool().query("UPDATE mk_dfusr SET password_hash = crypt('New.Pass7', gen_salt('bf', 10)), "
               "force_password_change = false WHERE id = 900101");
  // The replaced older password opens nothing and leaves the new hash alone.
  EXPECT_EQ(login(body("idt.plain@example.com", "Plain.Pass1")).effective_status(), 401);
  EXPECT_TRUE(BcryptMatches(stored_hash(900101), "New.Pass7"));
  auto res = login(body("idt.plain@example.com", "New.Pass7"));
  ASSERT_EQ(res.effective_status(), 200);
  EXPECT_FALSE(json::as_object(json::parse(res.body)).at("user").as_object().at("force_password_change").as_bool());
}

// An empty password_hash counts as not yet migrated. The row with id 900101 already exists, so the
// migration has to fill in its hash instead of relying on a fresh insert.
TEST_F(Login, ApplicationUserWithoutHashIsMigratedAgain) {
  pool().query("INSERT INTO mk_dfusr (id, username, is_active, password_hash) VALUES (900101, 'idt_plain', true, '')");
  ASSERT_EQ(login(body("idt_plain", "Plain.Pass1")).effective_status(), 200);
  EXPECT_TRUE(BcryptMatches(stored_hash(900101), "Plain.Pass1"));
}

TEST(Password, HashingAndOlderChecks) {
  auto hash = HashPassword("Secret.1");
  ASSERT_TRUE(hash);
  EXPECT_TRUE(hash->starts_with("$2b$10$"));
  EXPECT_TRUE(BcryptMatches(*hash, "Secret.1"));
  EXPECT_FALSE(BcryptMatches(*hash, "Secret.2"));
  // Bcrypt uses at most 72 bytes, so 73 must be refused instead of silently cut. The next line
  // refuses an embedded NUL; the explicit length of 4 is what keeps it in the string.
  EXPECT_FALSE(HashPassword(std::string(73, 'a')));
  EXPECT_FALSE(HashPassword(std::string("ab\0c", 4)));

  // Only the four-character prefix is exchanged; salt and digest stay, so "Secret.1" must still
  // match under $2y$ and $2a$.
  std::string y = *hash;
  y.replace(0, 4, "$2y$");
  std::string a = *hash;
  a.replace(0, 4, "$2a$");
  struct Case {
    std::string stored, typed;
    // Blanks are trimmed on both sides, but case counts. An empty stored password never matches,
    // not even an empty typed one, so an account without a password cannot be entered. The $2a$
    // case shows that the typed text is trimmed before a bcrypt check too.
    bool want;
  } cases[] = {
      {"plain", " plain ", true}, {" plain ", "plain", true}, {"plain", "Plain", false}, {"", "", false},
      {"plain", "  ", false},     {y, "Secret.1", true},      {a, " Secret.1 ", true},    {y, "Secret.2", false},
      {"$2x$rubbish", "$2x$rubbish", true},  // not a bcrypt prefix we accept: compared as text
  };
  for (const auto& c : cases) {
    User u;
    u.Upass = c.stored;
    EXPECT_EQ(CheckPasswordWithLegacy(&u, c.typed), c.want) << c.stored << " / " << c.typed;
  }
  EXPECT_FALSE(CheckPasswordWithLegacy(nullptr, "x"));
  // A NUL byte cannot shorten the password to a matching prefix.
  EXPECT_FALSE(BcryptMatches(*hash, std::string("Secret.1\0xyz", 12)));
}

// ---------------------------------------------------------------------------
// Refresh tokens

class Refresh : public Login {
 protected:
  // Returns an empty string when no token is set, which includes the clearing cookie of a logout.
  // The header is kept in a named string because the match results hold iterators into it.
  std::string cookie_of(const http::Response& res) {
    std::smatch m;
    std::string header = res.headers.get("Set-Cookie");
    if (!std::regex_search(header, m, std::regex("mk_refresh=([0-9a-f]{64})"))) return "";
    return m[1];
  }
  // An empty token sends no Cookie header at all. Otherwise a foreign cookie comes first, so the
  // handler has to pick its own out of several.
  http::Response refresh(const std::string& token) {
    auto req = http::make_request("POST", "/api/auth/refresh");
    if (!token.empty()) req.headers.set("Cookie", "other=1; mk_refresh=" + token);
    http::Response res;
    testing::handle(AuthRefreshHandler, testing::deps(), req, res);
    return res;
  }
  // The comparison is exact, so the name must be given as stored, 'IDT_App'. at(0) throws if the
  // user is missing instead of reading past the end.
  int64_t user_id(const std::string& name) {
    return pool().query("SELECT id FROM mk_dfusr WHERE username = $1", {db::Param::str(name)}).rows.at(0).int64(0);
  }
};

TEST_F(Refresh, RotatesOnEveryUse) {
  std::string first = cookie_of(login(body("idt_app", "App.Pass4")));
  ASSERT_FALSE(first.empty());
  auto res = refresh(first);
  ASSERT_EQ(res.effective_status(), 200) << res.body;
  auto doc = json::parse(res.body);
  const auto& obj = json::as_object(doc);
  EXPECT_TRUE(res.body.starts_with(R"({"success":true,"token":")"));
  EXPECT_EQ(auth::ValidateToken(std::string(obj.at("token").as_string()), testing::jwt_secret())->RoleCode, "sales");
  std::string second = cookie_of(res);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(second, first);
  // Only the digest is stored.
  EXPECT_TRUE(pool().query("SELECT 1 FROM mk_refresh_tokens WHERE token_hash = $1", {db::Param::str(second)}).empty());

  // The first token was spent a moment ago, so this falls within the grace and is merely refused.
  // The refresh with the second token afterwards proves that the login was not revoked by it.
  auto again = refresh(first);
  EXPECT_EQ(again.effective_status(), 401);
  EXPECT_EQ(again.body, "refresh token invalid\n");
  EXPECT_EQ(refresh(second).effective_status(), 200);
}

// A missing cookie has a text of its own; expired, revoked and never issued tokens share one. The
// expired row is written in SQL so that its expiry can lie a second in the past.
TEST_F(Refresh, RefusedTokens) {
  int64_t id = user_id("IDT_App");
  RefreshTokenRepository repo(pool());
  auto expired = GenerateRefreshToken();
  pool().query("INSERT INTO mk_refresh_tokens (mk_user_id, token_hash, expires_at) VALUES ($1, $2, now() - interval '1 second')",
               {db::Param::i64(id), db::Param::str(expired.hash)});
  auto revoked = GenerateRefreshToken();
  repo.IssueRefreshToken(id, revoked.hash, std::chrono::system_clock::now() + kRefreshTokenLifetime);
  repo.RevokeAllForUser(id);

  struct Case {
    std::string name, token;
    int status;
    std::string body;
  } cases[] = {
      {"no cookie", "", 401, "refresh token missing\n"},
      {"expired", expired.plain, 401, "refresh token invalid\n"},
      {"revoked", revoked.plain, 401, "refresh token invalid\n"},
      {"never issued", GenerateRefreshToken().plain, 401, "refresh token invalid\n"},
  };
  for (const auto& c : cases) {
    auto res = refresh(c.token);
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    EXPECT_EQ(res.body, c.body) << c.name;
    EXPECT_FALSE(res.headers.has("Set-Cookie")) << c.name;
  }
}

// The token is issued through the repository, without a login. Although the answer is 403, the old
// token is spent, so the new cookie has to come with the refusal or the client would lose its
// session.
TEST_F(Refresh, ForcedPasswordChangeGets403AndANewCookie) {
  auto token = GenerateRefreshToken();
  RefreshTokenRepository(pool()).IssueRefreshToken(user_id("idt_forced"), token.hash,
                                                   std::chrono::system_clock::now() + kRefreshTokenLifetime);
  auto res = refresh(token.plain);
  EXPECT_EQ(res.effective_status(), 403);
  EXPECT_EQ(res.body, "password change required\n");
  std::string next = cookie_of(res);
  EXPECT_FALSE(next.empty());
  EXPECT_EQ(refresh(token.plain).body, "refresh token invalid\n");

  // The cookie's expiry lies 14 days ahead.
  std::smatch m;
  std::string header = res.headers.get("Set-Cookie");
  ASSERT_TRUE(std::regex_search(header, m, std::regex("Expires=([^;]+)")));
  // PostgreSQL parses the cookie's own date text, which also proves that it is a valid date. The
  // 60 seconds allow for the time the test takes.
  auto rs = pool().query("SELECT abs(extract(epoch from ($1::timestamptz - now() - interval '14 days'))) < 60",
                         {db::Param::str(m[1].str())});
  EXPECT_TRUE(rs.rows[0].boolean(0)) << header;
  EXPECT_EQ(header.find("Secure"), std::string::npos);
}

// Six threads present the same digest. One must get the owner back; the other five must be refused
// without being classed as replays, since a replay would end the login. Five rounds give the race
// more chances to show.
TEST_F(Refresh, ConcurrentUsesOfOneTokenConsumeItOnce) {
  int64_t id = user_id("IDT_App");
  for (int round = 0; round < 5; ++round) {
    auto token = GenerateRefreshToken();
    RefreshTokenRepository(pool()).IssueRefreshToken(id, token.hash, std::chrono::system_clock::now() + kRefreshTokenLifetime);
    std::atomic<int> winners{0}, replays{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
      threads.emplace_back([&] {
        auto use = RefreshTokenRepository(pool()).Consume(token.hash);
        if (use.renewed_owner() == id) ++winners;
        if (use.kind == RefreshUse::Kind::replayed) ++replays;
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_EQ(replays.load(), 0) << "a double send is no theft";
  }
}

// A spent token presented again: within the grace it is only refused (two
// tabs, two requests meeting a 401), later it ends every token of its
// login, whichever copy the next refresh comes with; other logins of the
// user go on. Tokens stored before families (no family_id) count as the
// first token of a login of their own.
TEST_F(Refresh, ReplayAfterTheGraceRevokesItsLoginOnly) {
  int64_t id = user_id("IDT_App");
  // Moves the time of spending back instead of waiting for the grace to pass; the 11 seconds must
  // stay longer than that grace. A token not yet spent has a NULL revoked_at, which the
  // subtraction leaves NULL.
  auto backdate = [&](const std::string& plain) {
    pool().query("UPDATE mk_refresh_tokens SET revoked_at = revoked_at - interval '11 seconds' WHERE token_hash = $1",
                 {db::Param::str(HashRefreshToken(plain))});
  };
  auto refused = [&](const std::string& plain, const std::string& name) {
    auto res = refresh(plain);
    EXPECT_EQ(res.effective_status(), 401) << name;
    EXPECT_EQ(res.body, "refresh token invalid\n") << name;
    EXPECT_FALSE(res.headers.has("Set-Cookie")) << name;
  };
  struct Case {
    std::string name;
    // A function, so that each token is created when its case runs and not when the table is
    // built.
    std::function<std::string()> first_token;
  } cases[] = {
      {"token of a login", [&] { return cookie_of(login(body("idt_app", "App.Pass4"))); }},
      {"token stored before families",
       [&] {
         auto t = GenerateRefreshToken();
         pool().query("INSERT INTO mk_refresh_tokens (mk_user_id, token_hash, expires_at) "
                      "VALUES ($1, $2, now() + interval '14 days')",
                      {db::Param::i64(id), db::Param::str(t.hash)});
         return t.plain;
       }},
  };
  for (const auto& c : cases) {
    std::string first = c.first_token();
    ASSERT_FALSE(first.empty()) << c.name;
    std::string other = cookie_of(login(body("idt_app", "App.Pass4")));  // another login of the user

    // The chain is first, second, third, each bought with the one before. Presenting first again
    // at once leaves second usable; presenting it after the backdate must take down third, the
    // only one still open.
    std::string second = cookie_of(refresh(first));
    ASSERT_FALSE(second.empty()) << c.name;
    refused(first, c.name + ": sent twice at once");
    std::string third = cookie_of(refresh(second));
    ASSERT_FALSE(third.empty()) << c.name << ": a double send revokes nothing";

    backdate(first);
    refused(first, c.name + ": replayed");
    refused(third, c.name + ": the login's newest token after the replay");
    std::string next_other = cookie_of(refresh(other));
    EXPECT_FALSE(next_other.empty()) << c.name << ": the other login goes on";
    auto open = pool().query(
        "SELECT count(*) FROM mk_refresh_tokens WHERE revoked_at IS NULL AND token_hash = ANY($1::text[])",
        {db::Param::text_array({HashRefreshToken(first), HashRefreshToken(second), HashRefreshToken(third)})});
    EXPECT_EQ(open.rows[0].int64(0), 0) << c.name;
  }
}

// The logout answers alike whatever the cookie was, always clears it, and
// ends the login it belongs to: a later refresh with any of its tokens is
// refused, while another login of the user goes on.
TEST_F(Refresh, LogoutEndsItsLoginAndClearsTheCookie) {
  // An expiry in the past and Max-Age=0 both tell the browser to drop the cookie. Path has to
  // equal that of the login cookie, or the browser would keep the original.
  const std::string cleared =
      "mk_refresh=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; HttpOnly; SameSite=Lax";
  auto logout = [&](const std::string& token) {
    auto req = http::make_request("POST", "/api/auth/logout");
    if (!token.empty()) req.headers.set("Cookie", "mk_refresh=" + token + "; other=1");
    http::Response res;
    testing::handle(LogoutHandler, testing::deps(), req, res);
    return res;
  };
  std::string first = cookie_of(login(body("idt_app", "App.Pass4")));
  // One rotation gives the login a spent and a current token, so the last query can check that
  // neither is left open.
  std::string current = cookie_of(refresh(first));
  std::string other = cookie_of(login(body("idt_app", "App.Pass4")));
  ASSERT_FALSE(current.empty());
  ASSERT_FALSE(other.empty());

  struct Case {
    std::string name, token;
  } cases[] = {{"no cookie", ""}, {"never issued", GenerateRefreshToken().plain}, {"the login's current token", current}};
  for (const auto& c : cases) {
    auto res = logout(c.token);
    EXPECT_EQ(res.effective_status(), 200) << c.name;
    EXPECT_EQ(res.body, "{\"success\":true}\n") << c.name;
    EXPECT_EQ(res.headers.get("Set-Cookie"), cleared) << c.name;
  }
  EXPECT_EQ(refresh(current).body, "refresh token invalid\n");
  EXPECT_FALSE(cookie_of(refresh(other)).empty()) << "another login of the user goes on";
  EXPECT_TRUE(pool().query("SELECT 1 FROM mk_refresh_tokens WHERE revoked_at IS NULL AND token_hash = ANY($1::text[])",
                           {db::Param::text_array({HashRefreshToken(first), HashRefreshToken(current)})})
                  .empty());
}

// Every answer that sets the refresh cookie marks it Secure when a trusted
// proxy says the client came over HTTPS, and only then.
TEST_F(Refresh, CookiesAreSecureBehindATlsProxyOnly) {
  int64_t id = user_id("IDT_App");
  for (bool https : {false, true}) {
    // Sends one request and insists on 200. signed_in puts claims into the context, which the
    // password change needs; the other three routes work from the body or the cookie.
    auto send = [&](RouteHandler h, const std::string& payload, const std::string& token, bool signed_in) {
      auto req = http::make_request("POST", "/api/x", payload);
      req.forwarded_https = https;
      if (!token.empty()) req.headers.set("Cookie", "mk_refresh=" + token);
      if (signed_in) {
        auth::Claims me;
        me.ID = id;
        me.Username = "IDT_App";
        auth::WithClaims(req.ctx, std::make_shared<auth::Claims>(me));
      }
      http::Response res;
      testing::handle(h, testing::deps(), req, res);
      EXPECT_EQ(res.effective_status(), 200) << res.body;
      return res;
    };
    auto logged_in = send(LoginHandler, body("idt_app", "App.Pass4"), "", false);
    auto refreshed = send(AuthRefreshHandler, "", cookie_of(logged_in), false);
    // The new password equals the current one on purpose: the second pass of the loop logs in with
    // App.Pass4 again.
    auto changed = send(FirstPasswordChangeHandler, R"({"current_password":"App.Pass4","new_password":"App.Pass4"})",
                        "", true);
    auto logged_out = send(LogoutHandler, "", cookie_of(refreshed), false);
    struct Case {
      std::string name;
      const http::Response& res;
    } cases[] = {{"login", logged_in}, {"refresh", refreshed}, {"password change", changed}, {"logout", logged_out}};
    for (const auto& c : cases) {
      std::string cookie = c.res.headers.get("Set-Cookie");
      ASSERT_TRUE(cookie.starts_with("mk_refresh=")) << c.name;
      EXPECT_EQ(cookie.ends_with("; HttpOnly; SameSite=Lax; Secure"), https) << c.name << ": " << cookie;
      // Together with the line before, this fixes both directions: with https false the header
      // must end at SameSite=Lax, with https true it must end in Secure.
      EXPECT_TRUE(cookie.ends_with("; HttpOnly; SameSite=Lax") || https) << c.name << ": " << cookie;
    }
  }
}

TEST(RefreshToken, SixtyFourHexCharactersAndTheirDigest) {
  auto t = GenerateRefreshToken();
  EXPECT_TRUE(std::regex_match(t.plain, std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(t.hash, HashRefreshToken(t.plain));
  // The well-known SHA-256 digest of "abc" in lower-case hex. Tokens are looked up by this digest,
  // so a salt or another encoding would make stored tokens impossible to find.
  EXPECT_EQ(HashRefreshToken("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace korvel::users
