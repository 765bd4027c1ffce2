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
    std::ofstream(root / "assets" / "blob") << "plain text without extension";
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
  auto nested = get("/a\r\nb/index.html");
  EXPECT_EQ(nested.status, 301);
  EXPECT_EQ(nested.headers.get("Location"), "/a%0D%0Ab/");
}

TEST_F(FrontendTest, ConditionalAndRangeRequests) {
  auto first = get("/assets/app.js");
  std::string last_modified = first.headers.get("Last-Modified");
  ASSERT_FALSE(last_modified.empty());

  auto req = http::make_request("GET", "/assets/app.js");
  req.headers.set("If-Modified-Since", last_modified);
  http::Response not_modified;
  spaIndex(deps, req, not_modified);
  EXPECT_EQ(not_modified.status, 304);
  EXPECT_TRUE(not_modified.body.empty());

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
    if (c.body) EXPECT_EQ(res.body, c.body) << c.range;
    EXPECT_EQ(res.headers.get("Content-Range"), c.content_range) << c.range;
  }
}

TEST_F(FrontendTest, MissingIndexIs404) {
  fs::remove(root / "index.html");
  EXPECT_EQ(get("/orders/1").status, 404);
}

}  // namespace
}  // namespace korvel::app
