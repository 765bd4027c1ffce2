#include "app/ops_endpoints.h"

#include "app/openapi_document.h"
#include "app/route_table.h"
#include "auth/login_throttle.h"
#include "auth/password_lane.h"
#include "base/json_reader.h"
#include "base/metrics.h"
#include "db/pg.h"
#include "support/lane_blocker.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace korvel::app {
namespace {

// What a request reaches when the ops layer passes it on.
struct Passed {
  int calls = 0;
};

// Sends one request through OpsEndpoints and returns the response. With the default remote address
// the caller counts as loopback; a null passed means the caller does not care whether the request
// went on, and an empty auth leaves the header out.
http::Response call(const AppDeps& deps, const std::string& method, const std::string& target,
                    const std::string& remote = "127.0.0.1:40000", Passed* passed = nullptr,
                    const std::string& auth = "") {
  auto req = http::make_request(method, target);
  req.remote_addr = remote;
  if (!auth.empty()) req.headers.set("Authorization", auth);
  http::Response res;
  auto next = [passed](http::Request&, http::Response& r) {
    if (passed) ++passed->calls;
    // No endpoint tested here answers 299, so this status in a result proves that the next handler
    // was reached.
    r.status = 299;
  };
  OpsEndpoints(deps, next)(req, res);
  return res;
}

TEST(OpsEndpoints, HealthAnswersWithoutTouchingTheRestOfThePipeline) {
  Passed passed;
  // Empty dependencies and a remote address outside loopback: the health answer needs neither a
  // database nor a local caller.
  auto res = call({}, "GET", "/healthz", "10.1.2.3:5000", &passed);
  EXPECT_EQ(res.effective_status(), 200);
  EXPECT_EQ(res.body, "ok\n");
  EXPECT_EQ(passed.calls, 0);

  // Everything else goes on, /api paths and look-alikes included.
  for (const char* target : {"/api/orders/list", "/healthz/x", "/metricsx", "/", "/openapi.yaml"}) {
    // A fresh counter for each target, so the expected count is 1 every time. "/healthz/x" and
    // "/metricsx" show that the paths are matched whole and not by prefix.
    Passed other;
    EXPECT_EQ(call({}, "GET", target, "127.0.0.1:1", &other).status, 299) << target;
    EXPECT_EQ(other.calls, 1) << target;
  }
  // A known path with the wrong method is refused here; passing it on would have given 299.
  EXPECT_EQ(call({}, "POST", "/healthz").effective_status(), 405);
}

TEST(OpsEndpoints, ReadinessNamesTheDatabaseThatDoesNotAnswer) {
  AppDeps none;
  // Both databases are named in one answer, so the check does not stop at the first failure.
  auto res = call(none, "GET", "/readyz");
  EXPECT_EQ(res.effective_status(), 503);
  EXPECT_EQ(res.body, "not ready: postgres: not configured; erp: not configured\n");

  KORVEL_REQUIRE_APP_DB();
  KORVEL_REQUIRE_ERP_DB();
  EXPECT_EQ(call(testing::deps(), "GET", "/readyz").body, "ready\n");

  // A server that is not there: the PostgreSQL ping fails, the ERP one passes.
  AppDeps broken = testing::deps();
  // Nothing is expected to listen on port 1, and connect_timeout keeps the attempt short. The test
  // relies on open() returning a pool even so, which leaves the failure to the ping.
  broken.pg = db::PgPool::open("host=127.0.0.1 port=1 user=x dbname=x connect_timeout=1", db::app_pool_options());
  res = call(broken, "GET", "/readyz");
  EXPECT_EQ(res.effective_status(), 503);
  EXPECT_TRUE(res.body.starts_with("not ready: postgres: ")) << res.body;
  // A database that answers must not appear in the text, or the reader would look in the wrong
  // place.
  EXPECT_EQ(res.body.find("erp"), std::string::npos) << res.body;
}

TEST(OpsEndpoints, APingThatHangsIsCutOffAtTheLimit) {
  auto started = std::chrono::steady_clock::now();
  // The ping sleeps for 3 s, the limit is 100 ms and the test allows 2 s, so it passes only if
  // PingWithin returns without waiting for the ping to end. The sleeping function may therefore
  // outlive the call, and it captures nothing that could go out of scope.
  std::string why = PingWithin([] { std::this_thread::sleep_for(std::chrono::seconds(3)); },
                               std::chrono::milliseconds(100));
  EXPECT_EQ(why, "no answer within 100 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // The result is the reason for the failure: the exception's text if the ping throws, and an
  // empty string if it succeeds.
  EXPECT_EQ(PingWithin([] { throw std::runtime_error("refused"); }, std::chrono::seconds(1)), "refused");
  EXPECT_EQ(PingWithin([] {}, std::chrono::seconds(1)), "");
}

// The dependencies of a service started with METRICS_TOKEN=token.
AppDeps with_metrics_token(std::string token) {
  Settings settings;
  settings.metrics_token = std::move(token);
  AppDeps deps;
  deps.settings = std::make_shared<const Settings>(std::move(settings));
  return deps;
}

TEST(OpsEndpoints, MetricsAreForLoopbackOrTheConfiguredToken) {
  struct Case {
    const char* remote;
    int status;
  } cases[] = {
      {"127.0.0.1:1", 200}, {"127.8.9.10:1", 200}, {"[::1]:1", 200}, {"[::ffff:127.0.0.1]:1", 200},
      {"10.0.0.5:1", 403},  {"[2001:db8::1]:1", 403}, {"[::ffff:10.0.0.5]:1", 403},
  };
  for (const auto& c : cases) EXPECT_EQ(call({}, "GET", "/metrics", c.remote).effective_status(), c.status) << c.remote;

  AppDeps token = with_metrics_token("s3cret-token");
  // Once a token is configured it replaces the address check: a remote caller with the right token
  // gets in, and a wrong or missing one gives 401 instead of 403.
  EXPECT_EQ(call(token, "GET", "/metrics", "10.0.0.5:1", nullptr, "Bearer s3cret-token").effective_status(), 200);
  EXPECT_EQ(call(token, "GET", "/metrics", "10.0.0.5:1", nullptr, "Bearer wrong").effective_status(), 401);
  EXPECT_EQ(call(token, "GET", "/metrics", "127.0.0.1:1").effective_status(), 401) << "the token binds loopback too";

  auto res = call({}, "GET", "/metrics");
  EXPECT_EQ(res.headers.get("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
}

TEST(Metrics, ExpositionFormat) {
  // Clears what earlier tests in this process left behind; otherwise the exact counts below would
  // depend on the order of the tests.
  metrics::reset_for_tests();
  metrics::inc("t_requests_total", "Requests.", {{"route", "/api/x/{id}"}, {"status", "200"}});
  // The same name and labels address the same series, so the default step of 1 and this 2 add up
  // to the expected 3.
  metrics::inc("t_requests_total", "Requests.", {{"route", "/api/x/{id}"}, {"status", "200"}}, 2);
  // This label value holds a quote, a backslash and a line break. Each must come out escaped,
  // since a raw line break would split the sample in two.
  metrics::inc("t_requests_total", "Requests.", {{"route", "a\"b\\c\nd"}, {"status", "500"}});
  // Buckets are cumulative. 0.003 is counted from le="0.005" upwards, 0.2 joins at le="0.25" and
  // makes it 2, and 100 lies above the 30 bucket, so only +Inf and the count reach 3.
  metrics::observe("t_seconds", "Time.", {{"route", "r"}}, 0.003);
  metrics::observe("t_seconds", "Time.", {{"route", "r"}}, 0.2);
  metrics::observe("t_seconds", "Time.", {{"route", "r"}}, 100);
  // A provider hands over its samples instead of being incremented. A sample with no labels is
  // written without braces, as "t_depth 7".
  metrics::gauge_provider("t_depth", "Depth.", [] { return std::vector<metrics::Sample>{{{}, 7}}; });
  metrics::counter_provider("t_dropped_total", "Dropped.", [] { return std::vector<metrics::Sample>{{{{"db", "a"}}, 4}}; });
  std::string text = metrics::render();
  // The text is already rendered, so clearing the registry here loses nothing and leaves no test
  // series or providers to later tests.
  metrics::reset_for_tests();

  for (const char* want : {
           "# HELP t_requests_total Requests.\n# TYPE t_requests_total counter\n",
           "t_requests_total{route=\"/api/x/{id}\",status=\"200\"} 3\n",
           "t_requests_total{route=\"a\\\"b\\\\c\\nd\",status=\"500\"} 1\n",
           "# TYPE t_seconds histogram\n",
           "t_seconds_bucket{route=\"r\",le=\"0.005\"} 1\n",
           "t_seconds_bucket{route=\"r\",le=\"0.1\"} 1\n",
           "t_seconds_bucket{route=\"r\",le=\"0.25\"} 2\n",
           "t_seconds_bucket{route=\"r\",le=\"30\"} 2\n",
           "t_seconds_bucket{route=\"r\",le=\"+Inf\"} 3\n",
           "t_seconds_count{route=\"r\"} 3\n",
           "# TYPE t_depth gauge\nt_depth 7\n",
           "# HELP t_dropped_total Dropped.\n# TYPE t_dropped_total counter\nt_dropped_total{db=\"a\"} 4\n",
       })
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n---\n" << text;
}

TEST(Metrics, RequestsAreCountedByTemplateNotByPath) {
  metrics::reset_for_tests();
  auto handler = RequestMetrics([](http::Request& req, http::Response& res) {
    // The template is set inside the wrapped handler, so RequestMetrics can only learn it after
    // that handler has returned.
    if (req.path.starts_with("/api/order/get/")) req.ctx.route_template = "/api/order/get/{id}";
    // Ids 1 and 3 give 200 and id 2 gives 404. The request counter is split by status and shows 2
    // for 200, while the duration series has no status label and counts all 3.
    res.status = req.path.ends_with("/2") ? 404 : 200;
  });
  for (const char* path : {"/api/order/get/1", "/api/order/get/2", "/api/order/get/3", "/random/a", "/random/b"}) {
    auto req = http::make_request("GET", path);
    http::Response res;
    handler(req, res);
  }
  std::string text = metrics::render();
  metrics::reset_for_tests();
  EXPECT_NE(text.find("korvel_http_requests_total{route=\"/api/order/get/{id}\",method=\"GET\",status=\"200\"} 2\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("korvel_http_requests_total{route=\"unmatched\",method=\"GET\",status=\"200\"} 2\n"),
            std::string::npos) << text;
  // Paths without a template share the label "unmatched". If the raw path were used, every made-up
  // URL would add a series of its own.
  EXPECT_EQ(text.find("/random"), std::string::npos);
  EXPECT_NE(text.find("korvel_http_request_duration_seconds_count{route=\"/api/order/get/{id}\"} 3\n"),
            std::string::npos);
}

TEST(Metrics, ServiceGaugesReadThePoolsTheActivityQueueAndTheBuild) {
  KORVEL_REQUIRE_APP_DB();
  KORVEL_REQUIRE_ERP_DB();
  metrics::reset_for_tests();
  RegisterServiceMetrics(testing::deps());
  testing::app_db()->query("SELECT 1");  // at least one idle connection in each pool
  testing::erp_db()->query(db::ErpStatement{"t", "SELECT 1", "SELECT 1"}, {});
  { metrics::ScopedTimer timer(metrics::kRenderSeconds, metrics::kRenderHelp, {{"document", "t"}}); }
  // The timer's block has closed by now, so its single observation is recorded and the render
  // count is exactly 1.
  std::string text = metrics::render();
  metrics::reset_for_tests();
  // Wanted texts that end in a blank check only that the series exists, because their values
  // depend on the state of the pools, the queue and the build.
  for (const char* want : {"korvel_db_connections_in_use{database=\"postgres\"} ",
                           "korvel_db_connections_idle{database=\"erp\"} ", "korvel_db_connection_waits_total{database=",
                           "korvel_activity_queue_depth ", "korvel_activity_dropped_total{reason=\"spool_full\"} ", "korvel_build_info{version=\"",
                           "korvel_document_render_seconds_count{document=\"t\"} 1\n"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n---\n" << text;
  // The query above has returned its connection to the pool, so an idle count of 0 would mean the
  // gauge does not read the pool in use.
  EXPECT_EQ(text.find("korvel_db_connections_idle{database=\"postgres\"} 0\n"), std::string::npos) << text;
}

// Counters are exposed as counters under names ending in _total; the
// password lane and the login limits are read from their owners.
TEST(Metrics, CountersOfTheLaneTheLoginLimitsAndTheProcess) {
  metrics::reset_for_tests();
  AppDeps deps;
  // With one thread and no queue, a single running job fills the lane.
  deps.password_lane = std::make_shared<auth::PasswordLane>(
      auth::PasswordLane::Options{.threads = 1, .queue = 0, .max_wait = std::chrono::seconds(1)});
  deps.login_throttle = std::make_shared<auth::LoginThrottle>(
      auth::LoginThrottle::Options{.max_per_address = 1, .max_per_user = 1, .window = std::chrono::seconds(60)});
  RegisterServiceMetrics(deps);
  {
    // The blocker holds the only thread, so the lane is saturated inside this block, and the
    // rejection expected below comes from here. The queue depth is rendered after the block has
    // ended and is 0.
    testing::Blocker busy(*deps.password_lane);
    EXPECT_TRUE(deps.password_lane->saturated());
  }
  // One failure reaches both limits of 1. The second name has no failure of its own and is blocked
  // by the shared address; the two blocked answers make up the expected total of 2.
  deps.login_throttle->record_failure("10.0.0.1", "ayse");
  EXPECT_TRUE(deps.login_throttle->blocked("10.0.0.1", "ayse"));
  EXPECT_TRUE(deps.login_throttle->blocked("10.0.0.1", "mehmet"));
  std::string text = metrics::render();
  metrics::reset_for_tests();
  for (const char* want : {
           "# TYPE korvel_password_lane_queue_depth gauge\nkorvel_password_lane_queue_depth 0\n",
           "# TYPE korvel_password_lane_rejected_total counter\nkorvel_password_lane_rejected_total 1\n",
           "# TYPE korvel_login_limited_total counter\nkorvel_login_limited_total 2\n",
           "# TYPE korvel_activity_dropped_total counter\nkorvel_activity_dropped_total{reason=\"queue_full\"} 0\n"
           "korvel_activity_dropped_total{reason=\"spool_full\"} 0\nkorvel_activity_dropped_total{reason=\"insert_failed\"} 0\n",
           "# TYPE korvel_db_connection_waits_total counter\n",
           "# TYPE process_resident_memory_bytes gauge\nprocess_resident_memory_bytes ",
           "# TYPE process_open_fds gauge\nprocess_open_fds ",
           "# TYPE process_cpu_seconds_total counter\nprocess_cpu_seconds_total ",
           "# TYPE process_start_time_seconds gauge\nprocess_start_time_seconds ",
       })
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n---\n" << text;
  // The blank and the brace at the end keep these names from matching the longer ones that end in
  // _total.
  for (const char* gone : {"korvel_activity_dropped ", "korvel_db_connection_waits{"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

// The API description covers exactly the route table: same paths, methods
// and permissions, and it is served byte for byte.
TEST(OpenApi, DescribesEveryRouteOfTheRouteTable) {
  auto doc = json::parse(std::string(OpenApiDocument())).as_object();
  EXPECT_EQ(doc.at("openapi").as_string(), "3.1.0");
  const auto& paths = doc.at("paths").as_object();

  // Sets of path and method, filled from either side, so that a gap in either direction can be
  // reported by name.
  std::set<std::pair<std::string, std::string>> described, routed;
  for (const auto& [path, item] : paths) {
    for (const auto& [method, op] : item.as_object()) {
      // A path item also holds keys that are not methods; taken as methods, they would be looked
      // for in the route table.
      if (method == "parameters" || method == "summary" || method == "description") continue;
      std::string m(method);
      // The description writes methods in lower case and the table in upper case. The cast to
      // unsigned char is needed because toupper is undefined for negative values.
      for (auto& ch : m) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      described.insert({std::string(path), m});
      // Paths outside /api/ are not in the route table and need no permission entry. They are
      // already noted in described, and the ops paths are checked from there at the end.
      if (!std::string_view(path).starts_with("/api/")) continue;
      const auto& perm = op.as_object().at("x-permission").as_object();
      bool found = false;
      for (const auto& r : route_table()) {
        if (r.path == std::string_view(path) && r.method == m) {
          found = true;
          EXPECT_EQ(perm.at("module").as_string(), r.module) << path;
          EXPECT_EQ(perm.at("action").as_string(), r.action) << path;
          // True only if the list is present and empty. An operation without its own list counts
          // as not public, so the table must agree with that.
          EXPECT_EQ(op.as_object().contains("security") && op.as_object().at("security").as_array().empty(),
                    r.is_public)
              << path << " " << m << ": public routes carry an empty security list";
        }
      }
      EXPECT_TRUE(found) << m << " " << path << " is described but not routed";
    }
  }
  // The loop above finds operations that are described but not routed; this one finds routes that
  // the description lacks.
  for (const auto& r : route_table()) routed.insert({std::string(r.path), std::string(r.method)});
  for (const auto& route : routed)
    EXPECT_TRUE(described.contains(route)) << route.second << " " << route.first << " is routed but not described";
  for (const char* ops : {"/healthz", "/readyz", "/metrics", "/openapi.json"})
    EXPECT_TRUE(described.contains({ops, "GET"})) << ops;

  auto res = call({}, "GET", "/openapi.json");
  EXPECT_EQ(res.body, OpenApiDocument());
  EXPECT_EQ(res.headers.get("Content-Type"), "application/json");
}

}  // namespace
}  // namespace korvel::app
