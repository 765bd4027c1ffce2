/*
 * Tests how the web pages are served from a directory and which requests may do without a bearer
 * token. The fixture builds a small tree, points the settings at it and calls spaIndex directly,
 * so no routing or token layer takes part in those tests. The remaining tests cover the decision
 * in front of it: whether a request counts as a page read, and which of two handlers then receives
 * it. API paths are refused on both sides, by the classification and again by spaIndex with a 404.
 */
#include "app/frontend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvel::app {
namespace {
namespace fs = std::filesystem;

struct FrontendTest : ::testing::Test {
  fs::path root;
  AppDeps deps;
  void SetUp() override {
    root = fs::temp_directory_path() / ("korvel-ui-" + std::to_string(::getpid()));
    fs::create_directories(root / "assets");
    std::ofstream(root / "index.html") << "<!doctype html><title>app</title>";
    std::ofstream(root / "assets" / "app.js") << "console.log(1)";
    // Without an extension the name says nothing about the media type, yet text/plain is expected
    // for this file below.
    std::ofstream(root / "assets" / "blob") << "plain text without extension";
    // A real file beside root, so that the targets climbing out of the tree have something to find
    // if they are let through.
    std::ofstream(root.parent_path() / "korvel-secret.txt") << "secret";
    // As if started with UI_DIR=root.
    Settings settings;
    settings.ui_dir = root.string();
    deps.settings = std::make_shared<const Settings>(std::move(settings));
  }
  void TearDown() override {
    fs::remove_all(root);
    fs::remove(root.parent_path() / "korvel-secret.txt");
  }
  http::Response get(const std::string& target, std::string method = "GET") {
    auto req = http::make_request(std::move(method), target);
    http::Response res;
    spaIndex(deps, req, res);
    return res;
  }
};

TEST_F(FrontendTest, ServesFilesIndexAndRefusals) {
  // A path that names no file gets the index page, so that a page address such as /orders/123 can
  // be opened directly. A directory is not listed but answers 403, and a path leading through a
  // file, app.js/x, is a 500 and not a missing page. For the ".." rows the status is 200 either
  // way, so it is body_start that shows the index was sent and not the file outside.
  struct Case {
    const char* target;
    int status;
    const char* body_start;
    const char* type_start;
  } cases[] = {
      {"/", 200, "<!doctype html>", "text/html"},
      {"/orders/123", 200, "<!doctype html>", "text/html"},
      {"/assets/app.js", 200, "console.log", "text/javascript"},
      {"/assets/blob", 200, "plain text", "text/plain"},
      {"/assets", 403, "forbidden", "text/plain"},
      {"/api/nothing-here", 404, "404 page not found", "text/plain"},
      {"/api", 404, "404 page not found", "text/plain"},
      {"/api/x/index.html", 404, "404 page not found", "text/plain"},
      {"/assets/app.js/x", 500, "internal server error", "text/plain"},
      {"/../korvel-secret.txt", 200, "<!doctype html>", "text/html"},
      {"/assets/../../korvel-secret.txt", 200, "<!doctype html>", "text/html"},
      // A NUL ends the name for the operating system: never app.js as HTML.
      {"/assets/app.js%00.html", 404, "404 page not found", "text/plain"},
      {"/assets/app.js%00", 404, "404 page not found", "text/plain"},
      {"/%00", 404, "404 page not found", "text/plain"},
  };
  for (const auto& c : cases) {
    auto res = get(c.target);
    EXPECT_EQ(res.effective_status(), c.status) << c.target;
    EXPECT_TRUE(res.body.starts_with(c.body_start)) << c.target << ": " << res.body;
    EXPECT_TRUE(res.headers.get("Content-Type").starts_with(c.type_start)) << c.target;
  }
}

TEST_F(FrontendTest, IndexHtmlRedirectsToItsDirectory) {
  auto res = get("/index.html");
  EXPECT_EQ(res.status, 301);
  EXPECT_EQ(res.headers.get("Location"), "/");
  // The line break in the path must come back percent-encoded: raw, it would end the Location
  // line, and the rest would be read as a further header.
  auto nested = get("/a\r\nb/index.html");
  EXPECT_EQ(nested.status, 301);
  EXPECT_EQ(nested.headers.get("Location"), "/a%0D%0Ab/");
}

TEST_F(FrontendTest, ConditionalAndRangeRequests) {
  auto first = get("/assets/app.js");
  std::string last_modified = first.headers.get("Last-Modified");
  // Without a date the request below would carry an empty condition and show nothing about 304.
  ASSERT_FALSE(last_modified.empty());

  auto req = http::make_request("GET", "/assets/app.js");
  req.headers.set("If-Modified-Since", last_modified);
  http::Response not_modified;
  spaIndex(deps, req, not_modified);
  EXPECT_EQ(not_modified.status, 304);
  EXPECT_TRUE(not_modified.body.empty());

  // "console.log(1)" is 14 bytes, numbered 0 to 13, and both ends of a range are included: 0-6 is
  // the seven letters of "console". -3 asks for the last three bytes, 14 - 3 = 11 up to 13. A
  // start past the end gives 416, with the size alone in Content-Range.
  struct Case {
    const char* range;
    int status;
    const char* body;
    const char* content_range;
  } cases[] = {
      {"bytes=0-6", 206, "console", "bytes 0-6/14"},
      {"bytes=-3", 206, "(1)", "bytes 11-13/14"},
      {"bytes=8-", 206, "log(1)", "bytes 8-13/14"},
      {"bytes=100-", 416, nullptr, "bytes */14"},
  };
  for (const auto& c : cases) {
    auto r = http::make_request("GET", "/assets/app.js");
    r.headers.set("Range", c.range);
    http::Response res;
    spaIndex(deps, r, res);
    EXPECT_EQ(res.status, c.status) << c.range;
    // The 416 row has no body to compare; its nullptr must not reach the string comparison.
    if (c.body) EXPECT_EQ(res.body, c.body) << c.range;
    EXPECT_EQ(res.headers.get("Content-Range"), c.content_range) << c.range;
  }
}

TEST_F(FrontendTest, MissingIndexIs404) {
  // The page address itself has no file, so it depends on the index. With the index gone there is
  // nothing to fall back on, and the answer is 404 instead of an empty page.
  fs::remove(root / "index.html");
  EXPECT_EQ(get("/orders/1").status, 404);
}

// Front-end requests are the ones served before the bearer check: an API
// path must never be among them, whichever way it is spelled.
TEST(FrontendRequest, OnlyPageReadsOutsideTheApiAndTheServicesOwnPaths) {
  // The path is judged after decoding and cleaning, so /x/.. counts as "/" and /%61pi/roles as
  // /api/roles. The two kinds of reserved path differ in how they end: /apix is kept out because
  // it begins with /api, while /docsx is a page because /docs is matched as a whole segment. Reads
  // are GET and HEAD; other methods are not page requests, whatever the path.
  struct Case {
    const char* method;
    const char* target;
    bool frontend;
  } cases[] = {
      {"GET", "/", true},
      {"HEAD", "/", true},
      {"GET", "/orders/123", true},
      {"GET", "/assets/app.js", true},
      {"GET", "/logo.png", true},
      {"GET", "/docsx", true},
      {"GET", "/x/..", true},
      {"POST", "/", false},
      {"OPTIONS", "/", false},
      {"PUT", "/orders/1", false},
      {"GET", "/api/roles", false},
      {"GET", "/api", false},
      {"GET", "/apix", false},
      {"GET", "/%61pi/roles", false},        // decoded: /api/roles
      {"GET", "//api//roles", false},        // cleaned: /api/roles
      {"GET", "/x/../api/roles", false},
      {"GET", "/x/%2e%2e/api/roles", false},
      {"GET", "/./api", false},
      {"GET", "/docs", false},
      {"GET", "/docs/swagger-ui.css", false},
      {"GET", "//docs", false},
      {"GET", "/healthz", false},
      {"GET", "/readyz", false},
      {"GET", "/metrics", false},
      {"GET", "/openapi.json", false},
      {"GET", "/metrics/", false},           // cleaned: /metrics
  };
  for (const auto& c : cases) {
    auto req = http::make_request(c.method, c.target);
    EXPECT_EQ(IsFrontendRequest(req), c.frontend) << c.method << " " << c.target;
  }
}

TEST(FrontendRequest, PagesSkipTheBearerLayerAndEverythingElseTakesIt) {
  // Both handlers write to one list, so it shows which of them ran, in what order and with which
  // path. Three entries for three requests mean that none reached both or neither.
  std::vector<std::string> seen;
  auto layer = ServeFrontendWithoutToken(
      [&](http::Request& req, http::Response&) { seen.push_back("frontend " + req.path); },
      [&](http::Request& req, http::Response&) { seen.push_back("bearer " + req.path); });
  for (const char* target : {"/orders/7", "/api/orders/list", "/"}) {
    auto req = http::make_request("GET", target);
    http::Response res;
    layer(req, res);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"frontend /orders/7", "bearer /api/orders/list", "frontend /"}));
}

}  // namespace
}  // namespace korvel::app
