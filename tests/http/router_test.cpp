/*
 * Checks how requests find their handler: route matching, redirects to clean paths, the path rules
 * themselves and query decoding. The fixture registers a small route table whose handlers record
 * their name in a shared string, so a test can tell which one ran, or that none did. The last two
 * tests call clean_path and the query readers without a router.
 */
#include "http/path_clean.h"
#include "http/reply.h"
#include "http/router.h"

#include <gtest/gtest.h>

namespace korvel::http {
namespace {

// A router with the shapes of the real route table that matter for matching.
struct RouterFixture : ::testing::Test {
  Router router;
  std::string hit;

  void SetUp() override {
    // Builds a handler that records its name, plus the id variable if there is one, as in
    // "detail-get:7". The name is captured by value because the handler outlives this call.
    auto tag = [this](std::string name) {
      return [this, name](Request& req, Response& res) {
        hit = name + (req.var("id").empty() ? "" : ":" + req.var("id"));
        res.status = 200;
      };
    };
    router.set_not_found([this](Request&, Response& res) {
      hit = "spa";
      write_error(res, 404, "404 page not found");
    });
    router.handle("/", {"GET"}, tag("index"));
    router.handle("/api/users/list", {"GET", "OPTIONS"}, tag("list"));
    router.handle("/api/users", {"POST", "OPTIONS"}, tag("create"));
    // Registered after "list" but before "create" on purpose: the order decides which route wins
    // when several match.
    router.handle("/api/users/{id}", {"GET", "OPTIONS"}, tag("detail-get"));
    router.handle("/api/users/{id}", {"PUT", "OPTIONS"}, tag("detail-put"));
    router.handle("/api/users/create", {"POST", "OPTIONS"}, tag("create2"));
  }

  Response serve(std::string method, std::string target) {
    // Without this a 405, which runs no handler, would still show the hit of the previous case.
    hit.clear();
    Request req = make_request(std::move(method), std::move(target));
    Response res;
    router.serve(req, res);
    return res;
  }
};

// GET /api/users/create stops at the earlier {id} route, whereas POST passes both {id} routes,
// which lack that method, and reaches "create2". POST /api/users/5 matches a path but no method,
// so it gets 405 and the not-found handler stays out. An empty last segment does not fill {id}.
TEST_F(RouterFixture, MatchesInRegistrationOrderAndByMethod) {
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* hit;
  } cases[] = {
      {"GET", "/api/users/list", 200, "list"},
      {"GET", "/api/users/create", 200, "detail-get:create"},
      {"POST", "/api/users/create", 200, "create2"},
      {"PUT", "/api/users/7", 200, "detail-put:7"},
      {"GET", "/api/users/7", 200, "detail-get:7"},
      {"POST", "/api/users/5", 405, ""},
      {"POST", "/", 405, ""},
      {"GET", "/api/users/5/extra", 404, "spa"},
      {"GET", "/api/users/", 404, "spa"},
      {"GET", "/orders/1", 404, "spa"},
  };
  for (const auto& c : cases) {
    Response res = serve(c.method, c.target);
    EXPECT_EQ(res.effective_status(), c.status) << c.method << " " << c.target;
    EXPECT_EQ(hit, c.hit) << c.method << " " << c.target;
  }
}

TEST_F(RouterFixture, MethodMismatchAnswersEmptyBody) {
  Response res = serve("DELETE", "/api/users/list");
  EXPECT_EQ(res.status, 405);
  EXPECT_TRUE(res.body.empty());
}

// The query survives the redirect. A trailing slash alone causes none, although clean_path would
// remove it. A null location means that no redirect is expected.
TEST_F(RouterFixture, RedirectsUncleanPathsToTheirCleanForm) {
  struct Case {
    const char* target;
    const char* location;
  } cases[] = {
      {"/api//users/list", "/api/users/list"},
      {"/api/./users/list?x=1", "/api/users/list?x=1"},
      {"/api/x/../users/list", "/api/users/list"},
      {"/a/b/", nullptr},
      // Decoded control characters never reach the header as they are.
      {"//x%0d%0aSet-Cookie:%20a=b", "/x%0D%0ASet-Cookie:%20a=b"},
  };
  for (const auto& c : cases) {
    Response res = serve("GET", c.target);
    if (c.location) {
      EXPECT_EQ(res.status, 301) << c.target;
      EXPECT_EQ(res.headers.get("Location"), c.location) << c.target;
    } else {
      EXPECT_NE(res.status, 301) << c.target;
    }
  }
}

TEST_F(RouterFixture, PutsMatchedTemplateIntoContext) {
  Request req = make_request("GET", "/api/users/42");
  Response res;
  router.serve(req, res);
  // The context holds the template, not the path, so requests for different ids share one value.
  EXPECT_EQ(req.ctx.route_template, "/api/users/{id}");
  EXPECT_EQ(req.var("id"), "42");
}

// In "a/../../b" the first ".." cancels "a" and the second stays, giving "../b"; in a rooted path
// there is nothing above "/", so extra ".." are dropped.
TEST(CleanPath, LexicalRules) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", "."}, {"/", "/"}, {"//a//b", "/a/b"}, {"/a/./b/", "/a/b"}, {"/../../etc/passwd", "/etc/passwd"},
      {"/a/b/../../..", "/"}, {"a/../../b", "../b"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_path(c.in), c.out) << c.in;
}

// The first of two "a" values wins, "+" becomes a blank and %C3%B6 the two bytes of ö. A broken
// escape reads as empty, and "c" counts as present even without "=".
TEST(Query, FirstValueDecoded) {
  Request req = make_request("GET", "/x?a=1&b=hello+w%C3%B6rld&a=2&bad=%zz&c");
  EXPECT_EQ(req.query("a"), "1");
  EXPECT_EQ(req.query("b"), "hello wörld");
  EXPECT_EQ(req.query("bad"), "");
  EXPECT_TRUE(req.has_query("c"));
  EXPECT_FALSE(req.has_query("d"));
}

}  // namespace
}  // namespace korvel::http
