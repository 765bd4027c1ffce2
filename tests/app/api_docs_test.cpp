// The /docs page: its files come from the docs directory only, and the
// switch turns the page and the description off together.
#include "app/api_docs.h"
#include "app/ops_endpoints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvel::app {
namespace {
namespace fs = std::filesystem;

struct DocsTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("korvel-docs-" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(root / "sub");
    std::ofstream(root / "index.html") << "<!DOCTYPE html><title>Korvel API</title>";
    std::ofstream(root / "swagger-ui-bundle.js") << "var SwaggerUIBundle;";
    // Lies beside root, not in it, so a target that climbs one level with ".." would land on a
    // real file. The 404 rows therefore show that the climb was refused, not merely that nothing
    // was there.
    std::ofstream(root.parent_path() / "korvel-docs-secret.txt") << "secret";
  }
  void TearDown() override {
    fs::remove_all(root);
    // Needs its own call, since remove_all(root) does not reach a file beside root.
    fs::remove(root.parent_path() / "korvel-docs-secret.txt");
  }
  AppDeps deps(bool enabled = true) {
    Settings s;
    s.docs_dir = root.string();
    s.docs_enabled = enabled;
    AppDeps d;
    // Settings are frozen here: deps holds them as shared const, so the directory and the switch
    // must be set before the move.
    d.settings = std::make_shared<const Settings>(std::move(s));
    return d;
  }
  // Through the ops layer, as the service answers; anything it passes on
  // answers 299.
  http::Response get(const AppDeps& d, const std::string& target, const std::string& method = "GET") {
    auto req = http::make_request(method, target);
    req.remote_addr = "127.0.0.1:1";
    http::Response res;
    // The lambda stands in for whatever follows the ops layer. No answer expected of the layer
    // itself in these tests is 299, so that status means the request went through.
    OpsEndpoints(d, [](http::Request&, http::Response& r) { r.status = 299; })(req, res);
    return res;
  }
};

TEST_F(DocsTest, ServesThePageAndItsFilesOnly) {
  // body_start and type_start are prefixes, so a charset after the media type or more text after
  // the first words still passes.
  struct Case {
    const char* target;
    int status;
    const char* body_start;
    const char* type_start;
  } cases[] = {
      {"/docs", 200, "<!DOCTYPE html>", "text/html"},
      {"/docs/", 200, "<!DOCTYPE html>", "text/html"},
      {"/docs/index.html", 200, "<!DOCTYPE html>", "text/html"},
      {"/docs/swagger-ui-bundle.js", 200, "var SwaggerUIBundle", "text/javascript"},
      {"/docs/missing.js", 404, "404 page not found", "text/plain"},
      {"/docs/sub", 404, "404 page not found", "text/plain"},
      {"/docs/../korvel-docs-secret.txt", 404, "404 page not found", "text/plain"},
      {"/docs/%2e%2e/korvel-docs-secret.txt", 404, "404 page not found", "text/plain"},
      {"/docs/swagger-ui-bundle.js%00.html", 404, "404 page not found", "text/plain"},
  };
  for (const auto& c : cases) {
    auto res = get(deps(), c.target);
    EXPECT_EQ(res.effective_status(), c.status) << c.target;
    EXPECT_TRUE(res.body.starts_with(c.body_start)) << c.target << ": " << res.body;
    EXPECT_TRUE(res.headers.get("Content-Type").starts_with(c.type_start)) << c.target;
  }
  // The page's own path answers another method itself with 405 instead of passing it on. /docsx on
  // the next check shows that the match ends at a path segment: sharing the first five characters
  // is not enough.
  EXPECT_EQ(get(deps(), "/docs", "POST").effective_status(), 405);
  EXPECT_EQ(get(deps(), "/docsx").status, 299) << "not the page: passed on";
}

TEST_F(DocsTest, SwitchedOffThePageAndTheDescriptionAreGone) {
  for (const char* target : {"/docs", "/docs/swagger-ui-bundle.js", "/openapi.json"}) {
    auto res = get(deps(false), target);
    EXPECT_EQ(res.effective_status(), 404) << target;
    // Compared whole, newline included, so the switched-off page and description answer in the
    // same words as a path that does not exist.
    EXPECT_EQ(res.body, "404 page not found\n") << target;
  }
  EXPECT_EQ(get(deps(false), "/healthz").body, "ok\n");
  // The counter-check: with only the switch changed the description answers 200, so the 404 above
  // comes from the switch and not from a description that could not be produced.
  EXPECT_EQ(get(deps(true), "/openapi.json").effective_status(), 200);
}

TEST(DocsDirectory, SettingElseBesideTheBinary) {
  Settings s;
  s.docs_dir = "/srv/docs";
  EXPECT_EQ(docsRootDir(s), fs::path("/srv/docs"));
  // With default settings the directory is docs-ui next to the running executable, not below the
  // current directory. /proc/self/exe ties this expectation to Linux.
  EXPECT_EQ(docsRootDir(Settings{}), fs::read_symlink("/proc/self/exe").parent_path() / "docs-ui");
}

}  // namespace
}  // namespace korvel::app
