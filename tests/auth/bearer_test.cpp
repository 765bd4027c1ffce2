// The two bearer checks of a protected request: the route's check reuses
// what the global check verified, and verifies anything else itself.
#include "auth/bearer.h"
#include "auth/claims.h"
#include "auth/token.h"
#include "support/test_env.h"
#include "support/capture_log.h"

#include <gtest/gtest.h>

#include <ctime>

namespace korvel::auth {
namespace {

constexpr const char* kSecret = "bearer-test-secret-1";

std::string bearer(int64_t id) {
  Claims c;
  c.ID = id;
  c.RoleCode = "sales";
  c.ExpiresAt = std::time(nullptr) + 60;
  return "Bearer " + GenerateToken(c, testing::jwt_secret());
}

struct BearerOnce : ::testing::Test {
  void SetUp() override { setenv("JWT_SECRET", kSecret, 1); }
  void TearDown() override { setenv("JWT_SECRET", kSecret, 1); }
};

// Between the two checks the signing key is changed: a token the route's
// check verified again would now be refused, so a 200 proves that the
// global check's result was reused.
TEST_F(BearerOnce, RouteCheckReusesTheGlobalVerification) {
  struct Case {
    std::string name;
    bool change_header;  // the header differs by the time the route checks it
    bool reset_claims;   // claims attached by something other than a bearer check
    int status;
  } cases[] = {
      {"same header: verified once", false, false, 200},
      {"another header: verified again", true, false, 401},
      {"claims of another origin: verified again", false, true, 401},
  };
  for (const auto& c : cases) {
    testing::CaptureLog log;
    int64_t seen_id = 0;
    // The route's check holds another secret: a token it verified again
    // itself would fail.
    http::Handler route = AuthMiddleware("another-secret-key-22", [&](http::Request& req, http::Response&) {
      seen_id = GetClaimsFromContext(req.ctx)->ID;
    });
    std::string token = bearer(41);
    http::Handler between = [&](http::Request& req, http::Response& res) {
      if (c.change_header) req.headers.set("Authorization", token + " ");
      if (c.reset_claims) WithClaims(req.ctx, GetClaimsFromContext(req.ctx));
      route(req, res);
    };
    auto req = http::make_request("GET", "/api/order/get/1");
    req.headers.set("Authorization", token);
    http::Response res;
    GlobalAuthMiddleware(kSecret, between)(req, res);

    EXPECT_EQ(res.effective_status(), c.status) << c.name;
    EXPECT_TRUE(log.has_err("🔐 GLOBAL AUTH user=41 role=sales")) << c.name;
    EXPECT_EQ(log.has_err("🔐 AUTH CTX SET user=41 role=sales"), c.status == 200) << c.name;
    EXPECT_EQ(seen_id, c.status == 200 ? 41 : 0) << c.name;
  }
}

TEST_F(BearerOnce, RouteCheckAloneStillVerifies) {
  struct Case {
    std::string name, authorization;
    int status;
  } cases[] = {
      {"valid token", bearer(5), 200},
      {"no header", "", 401},
      {"lower-case scheme", "bearer " + bearer(5).substr(7), 401},
      {"bad signature", bearer(5) + "x", 401},
  };
  for (const auto& c : cases) {
    auto req = http::make_request("GET", "/api/order/get/1");
    if (!c.authorization.empty()) req.headers.set("Authorization", c.authorization);
    http::Response res;
    AuthMiddleware(kSecret, [](http::Request&, http::Response&) {})(req, res);
    EXPECT_EQ(res.effective_status(), c.status) << c.name;
  }
}

}  // namespace
}  // namespace korvel::auth
