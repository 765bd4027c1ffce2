// The layers in front of the router: CORS, the bearer checks, the request
// logger and the failure guard.
#include "auditlog/activity_log.h"
#include "auditlog/request_logger.h"
#include "auth/bearer.h"
#include "auth/token.h"
#include "support/test_env.h"
#include "http/cors.h"
#include "http/failure_guard.h"
#include "http/failures.h"
#include "http/reply.h"
#include "support/capture_log.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Shared set-up for the layer tests. GoogleTest builds a new fixture for each test, so entries and
// counters start empty, but they add up over several calls within one test.
struct PipelineTest : ::testing::Test {
  testing::CaptureLog log;
  std::vector<auditlog::ActivityLog> entries;
  // Without a pool: the entries reach only the observer.
  std::shared_ptr<auditlog::ActivityWriter> activity = std::make_shared<auditlog::ActivityWriter>(nullptr, 1000);
  int inner_calls = 0;
  // Zero lets the inner handler answer "ok" without setting a status; any other value makes it
  // reply with that error.
  int inner_status = 0;

  void SetUp() override {
    setenv("JWT_SECRET", "pipeline-secret-123", 1);
    unsetenv("APP_FRONTEND_URL");
    activity->SetObserverForTests([this](const auditlog::ActivityLog& e) { entries.push_back(e); });
  }
  // The observer holds a pointer to this fixture, while the writer is shared and may be held
  // elsewhere; clearing it prevents a call into a destroyed fixture.
  void TearDown() override { activity->SetObserverForTests(nullptr); }

  // CORS is outermost, then the bearer check, then the logger around the inner handler. The order
  // decides what the tests see: a refused request still gets CORS headers but never reaches the
  // logger.
  http::Handler pipeline() {
    http::Handler inner = [this](http::Request&, http::Response& res) {
      ++inner_calls;
      if (inner_status) http::write_error(res, inner_status, "nope");
      else res.body = "ok";
    };
    return http::enableCORS()(
        auth::GlobalAuthMiddleware(testing::jwt_secret(), auditlog::RequestLogger(activity, inner)));
  }

  static std::string token(int64_t id, std::string role) {
    auth::Claims c;
    c.ID = id;
    c.Username = "user" + std::to_string(id);
    c.RoleCode = std::move(role);
    // One minute ahead, in seconds, so the token stays valid while the test runs.
    c.ExpiresAt = std::time(nullptr) + 60;
    return auth::GenerateToken(c, testing::jwt_secret());
  }

  http::Response call(std::string method, std::string path, std::string authorization = {}) {
    auto req = http::make_request(std::move(method), std::move(path));
    // An empty argument sends no Authorization header at all, which differs from sending an empty
    // one.
    if (!authorization.empty()) req.headers.set("Authorization", authorization);
    req.headers.set("User-Agent", "test-agent");
    req.remote_addr = "10.1.2.3:5555";
    http::Response res;
    pipeline()(req, res);
    return res;
  }
};

TEST_F(PipelineTest, PreflightAnsweredWithCorsHeadersOnly) {
  // The path has no route and the request no token, yet the answer is 200: the CORS layer replies
  // by itself and calls nothing behind it.
  auto res = call("OPTIONS", "/no/such/path");
  EXPECT_EQ(res.effective_status(), 200);
  EXPECT_TRUE(res.body.empty());
  EXPECT_EQ(res.headers.get("Access-Control-Allow-Origin"), "http://localhost:9000");
  EXPECT_EQ(res.headers.get("Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(res.headers.get("Access-Control-Allow-Headers"), "Content-Type, Authorization");
  EXPECT_EQ(res.headers.get("Access-Control-Allow-Methods"), "GET, POST, PUT, DELETE, OPTIONS");
  EXPECT_EQ(inner_calls, 0);
  EXPECT_TRUE(entries.empty());
}

TEST_F(PipelineTest, BearerCheckRefusals) {
  // The same valid token is reused in the malformed headers, so those refusals can only come from
  // the scheme or the spacing.
  std::string good = token(7, "sales");
  struct Case {
    std::string name, header;
    int status;
  } cases[] = {
      {"missing", "", 401},
      {"lower-case scheme", "bearer " + good, 401},
      {"scheme only", "Bearer", 401},
      {"two blanks", "Bearer  " + good, 401},
      {"other scheme", "Basic " + good, 401},
      {"bad token", "Bearer abc.def.ghi", 401},
      {"valid", "Bearer " + good, 200},
  };
  for (const auto& c : cases) {
    auto res = call("GET", "/api/roles", c.header);
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    if (c.status == 401) {
      EXPECT_EQ(res.body, "Unauthorized\n") << c.name;
      EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; charset=utf-8");
      // Without this header on the refusal, a browser would hide the 401 from a page of another
      // origin.
      EXPECT_EQ(res.headers.get("Access-Control-Allow-Origin"), "http://localhost:9000") << c.name;
    }
  }
  // All seven cases share one fixture, and only the last passes the check, so both totals are one.
  EXPECT_EQ(inner_calls, 1);
  EXPECT_EQ(entries.size(), 1u) << "refused requests leave no activity entry";
}

// The public paths are compared as plain text prefixes, not by segment: "/api/auth/refreshX"
// passes as well. Such calls are still logged, with role "public" and user id 0 in place of
// claims.
TEST_F(PipelineTest, PublicPrefixesPassWithoutToken) {
  for (const char* path : {"/api/auth/login", "/api/auth/login/extra", "/api/auth/refreshX", "/api/password/reset"}) {
    auto res = call("POST", path);
    EXPECT_EQ(res.effective_status(), 200) << path;
  }
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].RoleCode, "public");
  EXPECT_EQ(entries[0].DfUsrID, 0);
  EXPECT_TRUE(log.has_err("⚠️ LOGGER: claims is NIL"));
}

TEST_F(PipelineTest, RequestLoggerEntry) {
  // The inner handler refuses here, behind the bearer check, so the request does leave an entry.
  inner_status = 403;
  auto res = call("GET", "/api/roles", "Bearer " + token(42, "sales"));
  EXPECT_EQ(res.status, 403);
  ASSERT_EQ(entries.size(), 1u);
  const auto& e = entries[0];
  EXPECT_EQ(e.DfUsrID, 42);
  EXPECT_EQ(e.Username, "user42");
  EXPECT_EQ(e.RoleCode, "sales");
  EXPECT_EQ(e.ActionType, "route_access");
  EXPECT_EQ(e.ActionCategory, "nav");
  EXPECT_EQ(e.ActionTarget, "/api/roles");
  EXPECT_EQ(e.Description, "GET /api/roles");
  EXPECT_EQ(e.IpAddress, "10.1.2.3");
  EXPECT_EQ(e.UserAgent, "test-agent");
  EXPECT_EQ(e.HttpStatus, 403);
  EXPECT_FALSE(e.IsSuccess);
  // This is the standard phrase for status 403, not the "nope" the handler wrote as the body.
  EXPECT_EQ(e.ErrorMessage, "Forbidden");
  EXPECT_TRUE(e.RequestStartedAt && e.RequestFinishedAt);
  EXPECT_TRUE(log.has_err("🔐 GLOBAL AUTH user=42 role=sales"));
  EXPECT_TRUE(log.has_err("➡️  GET /api/roles | auth=true"));
  EXPECT_TRUE(log.has_err("⬅️  GET /api/roles | status=403 | "));
  EXPECT_TRUE(log.has_err("✅ LOGGER CLAIMS user=user42 role=sales id=42"));
}

TEST_F(PipelineTest, EntryKeepsTheCallerWhenTheRouteChecksTheTokenAgain) {
  // A protected route attaches fresh claims of its own; the logger must
  // still describe the caller it saw at the start.
  auto req = http::make_request("GET", "/api/roles");
  req.headers.set("Authorization", "Bearer " + token(77, "finance"));
  http::Response res;
  // The token is checked twice, by the global layer and again by the route, and each check writes
  // its own log line.
  http::Handler route =
      auth::AuthMiddleware(testing::jwt_secret(), [](http::Request&, http::Response& r) { r.body = "ok"; });
  http::enableCORS()(auth::GlobalAuthMiddleware(testing::jwt_secret(), auditlog::RequestLogger(activity, route)))(
      req, res);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].DfUsrID, 77);
  EXPECT_EQ(entries[0].Username, "user77");
  EXPECT_EQ(entries[0].RoleCode, "finance");
  EXPECT_TRUE(log.has_err("🔐 AUTH CTX SET user=77 role=finance"));
  EXPECT_TRUE(log.has_err("✅ LOGGER CLAIMS user=user77 role=finance id=77"));
}

TEST_F(PipelineTest, BodyWithoutStatusIsLoggedAs200AndAddressWithoutPortKept) {
  auto req = http::make_request("GET", "/api/x");
  req.headers.set("Authorization", "Bearer " + token(1, "admin"));
  // With no port to cut off, the text must come through whole.
  req.remote_addr = "unix-socket";
  http::Response res;
  pipeline()(req, res);
  ASSERT_EQ(entries.size(), 1u);
  // The handler sets only a body, and the logger has to record the status the client will get.
  EXPECT_EQ(entries[0].HttpStatus, 200);
  EXPECT_TRUE(entries[0].IsSuccess);
  EXPECT_EQ(entries[0].IpAddress, "unix-socket");
}

TEST_F(PipelineTest, FailureGuardTurnsFaultInto500AndServesOn) {
  // The counter makes only the first call throw; the second goes through the same guarded handler
  // and shows that the fault left nothing behind.
  int calls = 0;
  http::Handler guarded = http::FailureGuard([&](http::Request&, http::Response& res) {
    if (++calls == 1) throw std::runtime_error("boom");
    res.body = "fine";
  });
  auto req = http::make_request("GET", "/api/order/get/1");
  http::Response res;
  guarded(req, res);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.body, "internal server error\n");
  // The exception text goes to the log only; the client gets the fixed message.
  EXPECT_TRUE(log.has_err("🔥 PANIC GET /api/order/get/1\nboom"));
  http::Response second;
  guarded(req, second);
  EXPECT_EQ(second.body, "fine");
}

// A handler that had already answered from a shared (cached) document and
// then failed: the error goes out, not the document.
TEST_F(PipelineTest, FailureAfterASharedAnswerSendsOnlyTheError) {
  // The string is const and shared between answers, so the guard must detach it from the response
  // rather than change it.
  auto cached = std::make_shared<const std::string>("[{\"Cari_Kod\":\"GAA 0001\"}]\n");
  struct Case {
    const char* what;
    std::function<void()> fail;
    int status;
    std::string body;
  };
  // An ErrorReply keeps its own status and text, while another exception becomes a plain 500.
  const std::vector<Case> cases = {
      {"an error reply", [] { throw http::ErrorReply(403, "forbidden"); }, 403, "forbidden\n"},
      {"a fault", [] { throw std::runtime_error("late"); }, 500, "internal server error\n"},
  };
  for (const auto& c : cases) {
    http::Handler guarded = http::FailureGuard([&](http::Request&, http::Response& res) {
      // Attaches the document before the failure, so the guard receives a response that is already
      // filled.
      http::write_json(res, 200, cached);
      c.fail();
    });
    auto req = http::make_request("GET", "/api/customer-list");
    http::Response res;
    guarded(req, res);
    EXPECT_EQ(res.status, c.status) << c.what;
    EXPECT_EQ(res.body, c.body) << c.what;
    // A leftover pointer here would leave the response holding the document beside the error body.
    EXPECT_EQ(res.shared_body, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace korvel
