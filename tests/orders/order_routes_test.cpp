// The order write routes through the running service: login, route guard
// (permission and market scope) and handler together.
#include "orders/order_write_support.h"
#include "support/server_process.h"

#include <filesystem>

namespace korvel::orders::test {
namespace {

namespace fs = std::filesystem;

// The server process and its port are static, so the suite starts one service and its tests share
// it; requests go over real HTTP to it.
struct OrderRoutes : TestOrders {
  static inline std::unique_ptr<testing::ServerProcess> server;
  static inline int port = 0;
  // The process id keeps two runs at the same time apart. Teardown calls this again and gets the
  // same path, because the id does not change within a run.
  static fs::path dir() { return fs::temp_directory_path() / ("korvel-order-routes-" + std::to_string(::getpid())); }

  static void SetUpTestSuite() {
    // If either database is missing no process is started and the server pointer stays null.
    if (!testing::app_db() || !testing::erp_db()) return;
    port = testing::free_port();
    server = std::make_unique<testing::ServerProcess>(
        testing::service_env("order-routes-test-secret", {{"LISTEN_ADDR", testing::local_address(port)}}), dir());
    // The port is awaited only once the start message has appeared. If it does not appear within
    // 60 seconds, setup goes on without failing, and the test's own short wait then reports it
    // together with the server's output.
    if (server->wait_for_output("✅ Server çalışıyor", std::chrono::seconds(60)))
      testing::wait_for_port(port, std::chrono::seconds(60));
  }
  static void TearDownTestSuite() {
    // The process object goes first, so that the directory it was given is removed only
    // afterwards.
    server.reset();
    fs::remove_all(dir());
  }

  std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // Returns a whole header line, ready for the header list of a request. A refused login has no
  // token to read, so at() throws here and the test stops.
  std::string login(const std::string& user, const std::string& password) {
    auto r = testing::http_request("POST", url("/api/auth/login"), {"Content-Type: application/json"},
                                   bj::serialize(bj::object{{"username", user}, {"password", password}}));
    auto token = json::parse(r.body).at("token").as_string();
    return "Authorization: Bearer " + std::string(token);
  }
};

TEST_F(OrderRoutes, SalesUserWritesOnlyInOwnMarkets) {
  ASSERT_TRUE(server->wait_for_output("✅ Server çalışıyor", std::chrono::seconds(1))) << server->output();
  auto ayse = login("ayse.demir", "Satis.Ayse2026");  // markets IST and ANK

  auto own = testing::http_request("POST", url("/api/order/create"), {ayse},
                                   Body(Header("IST 1001"), {Line("M", 2, "a")}));
  ASSERT_EQ(own.status, 200) << own.body;
  auto created = json::parse(own.body).as_object();
  std::string id(created.at("orderID").as_string());

  auto other = testing::http_request("POST", url("/api/order/create"), {ayse},
                                     Body(Header("IZM 3001", kMarker + " izm"), {Line("M", 2, "a")}));
  EXPECT_EQ(other.status, 403) << other.body;
  // The literal repeats kMarker + " izm". If the marker changed, the count would be 0 whatever was
  // stored, so the two must be changed together.
  EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderHeader WHERE Description = 'korvel-test izm'"), 0);

  auto header = Header("IST 1001");
  header["OrderHeaderID"] = id;
  auto line = Line("M", 5, "a");
  // With the id from the creation the update hits the stored line and turns its 2 into 5. The
  // order has this one line, so begin() below is enough to find it.
  line["OrderLineID"] = created.at("lineResults").as_array()[0].at("orderLineID");
  auto updated = testing::http_request("POST", url("/api/order/update"), {ayse}, Body(header, {line}));
  EXPECT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(StoredLines(id).begin()->second.qty, 5);

  // An order of another market, created by an administrator, is not there for her.
  auto izm = Create(Header("IZM 3001"), {Line("M", 1)});
  std::string izm_id(izm.at("orderID").as_string());
  EXPECT_EQ(testing::http_request("GET", url("/api/order/get/" + izm_id), {ayse}).status, 404);
  // The header still names customer IST 1001, which lies in her markets. The 404 must therefore
  // come from the market of the stored order, not from the customer in the request.
  header["OrderHeaderID"] = izm_id;
  EXPECT_EQ(testing::http_request("POST", url("/api/order/update"), {ayse}, Body(header, {})).status, 404);
  // An empty list would have removed the open line if the update had gone through, so the one line
  // left shows that nothing was written.
  EXPECT_EQ(StoredLines(izm_id).size(), 1u);
  EXPECT_EQ(testing::http_request("GET", url("/api/order/get/" + id), {ayse}).status, 200);

  // The batch check needs only the right to enter orders.
  auto validate = testing::http_request("POST", url("/api/order/validate"), {ayse}, Body(Header(), {Line("M", 1)}));
  EXPECT_EQ(validate.status, 200);
  EXPECT_EQ(validate.body, "{\"invalid\":[],\"ok\":true}\n");
}

}  // namespace
}  // namespace korvel::orders::test
