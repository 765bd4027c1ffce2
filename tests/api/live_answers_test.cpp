// Live answers of the demo against the API description the service serves:
// the real binary over the test databases, logged in as the demo
// administrator, one or more requests per feature. tests/api/check_answers.py
// validates every recorded answer with a JSON Schema 2020-12 validator
// against the schema of its operation, status and media type, and its
// headers (cookies, downloads, the plain error's nosniff) against the
// headers the description gives that status.
//
// To cover another route, add a row to kProbes. The description's own
// examples are sent by tests/api/send_examples.py (DocumentedExamplesWork).
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "support/graph_standin_server.h"
#include "support/pdf_tools.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace korvel {
namespace {
namespace fs = std::filesystem;
using testing::ServerProcess;

constexpr const char* kSecret = "live-answers-test-secret";
constexpr const char* kDemoOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000003";
constexpr const char* kUnknownOrder = "0d0d0d0d-0000-4000-8000-00000000f0f0";
constexpr const char* kUnknownResetToken = "00000000000000000000000000000000000000000000000000000000000000ff";

struct Probe {
  const char* method;
  std::string target;  // path and query
  std::string body;
  long status;
  bool bearer = true;  // send the demo administrator's access token
};

// "{self}" in a target stands for the logged-in administrator's user id.
const Probe kProbes[] = {
    // identity
    {"POST", "/api/auth/login", R"({"username":"admin","password":"Demo.Admin2026"})", 200, false},
    {"POST", "/api/auth/login", R"({"username":"admin","password":"wrong"})", 401, false},
    {"POST", "/api/auth/login", "not json", 400, false},
    {"POST", "/api/auth/refresh", "", 401, false},
    {"POST", "/api/auth/logout", "", 200, false},
    {"POST", "/api/password/reset", std::string(R"({"token":")") + kUnknownResetToken + R"(","password":"Yeni.Parola2026"})",
     400, false},
    {"POST", "/api/password/change", R"({"current_password":"wrong","new_password":"Yeni.Parola2026"})", 401},
    // permissions
    {"GET", "/api/roles/3/permissions", "", 200},
    {"GET", "/api/roles/x/permissions", "", 400},
    {"GET", "/api/users/{self}/permissions", "", 200},
    {"GET", "/api/users/{self}/permissions/effective", "", 200},
    {"GET", "/api/users/0/permissions/effective", "", 400},
    {"GET", "/api/users/999998/permissions/effective", "", 404},
    {"GET", "/api/permissions/routes", "", 200},
    {"GET", "/api/permissions/effective", "", 200},
    {"GET", "/api/permissions/matrix", "", 200},
    {"GET", "/api/role-dept-permissions/list?search=SATIS", "", 200},
    {"GET", "/api/roles/3/departments/SATIS/permissions", "", 200},
    {"GET", "/api/lookups/users-perm", "", 200},
    {"GET", "/api/lookups/roles-perm", "", 200},
    {"GET", "/api/lookups/departments-perm", "", 200},
    {"GET", "/api/lookups/modules", "", 200},
    // user administration
    {"GET", "/api/users/list", "", 200},
    {"GET", "/api/users/{self}", "", 200},
    {"GET", "/api/users/0", "", 400},
    {"POST", "/api/users", R"({"full_name":"Adsız"})", 422},
    {"GET", "/api/roles", "", 200},
    {"GET", "/api/departments", "", 200},
    {"GET", "/api/piyasalar", "", 200},
    {"GET", "/api/roles/3/departments", "", 200},
    {"GET", "/api/roles/2/piyasalar", "", 200},
    {"GET", "/api/roles/x/departments", "", 400},
    {"GET", "/api/roles/999999/piyasalar", "", 404},
    {"GET", "/api/lookups/roles", "", 200},
    {"GET", "/api/lookups/departments", "", 200},
    {"GET", "/api/lookups/nebim-users", "", 200},
    {"GET", "/api/lookups/piyasalar", "", 200},
    // activity log
    {"GET", "/api/activity-logs?limit=5", "", 200},
    {"GET", "/api/activity-logs?date_from=yesterday", "", 400},
    // mail
    {"POST", "/api/test-mail", R"({"to":"ops.check@varnetekstil.com.tr"})", 200},
    {"POST", "/api/users/{self}/send-password-mail", "", 200},
    // authorisation
    {"POST", "/api/admin/users/{self}/piyasa-sync", "", 200},
    {"POST", "/api/admin/users/x/piyasa-sync", "", 400},
    {"GET", "/api/accounts", "", 401, false},
    // finance
    {"GET", "/api/accounts", "", 200},
    {"GET", "/api/customer-list", "", 200},
    {"GET", "/api/today-currency?code=USD", "", 200},
    {"GET", "/api/today-currency?code=XXX", "", 404},
    {"GET", "/api/today-currency", "", 400},
    // orders
    {"GET", std::string("/api/order/get/") + kDemoOrder, "", 200},
    {"GET", std::string("/api/order/get/") + kUnknownOrder, "", 404},
    {"GET", std::string("/api/order/check/") + kDemoOrder, "", 200},
    {"GET", "/api/orders/list", "", 200},
    {"GET", "/api/orders/list?search=g%C3%B6mlek", "", 200},
    {"GET", "/api/orders/list?limit=2", "", 200},  // a first page: X-Next-Cursor follows
    {"GET", "/api/orders/list?limit=1000", "", 200},  // the only page: no X-Next-Cursor
    {"GET", "/api/orders/list?limit=0", "", 400},
    {"GET", "/api/orders/list?limit=5&cursor=%21", "", 400},
    {"GET", "/api/orders/close-ready", "", 200},
    {"GET", "/api/orders/export", "", 200},
    // a line naming no variant (size XXXL is not made) is an answer, not an error
    {"POST", "/api/order/validate",
     R"({"header":{"CurrAccTypeCode":3,"CurrAccCode":"IST 1003"},"lines":[{"clientKey":"k1","ItemCode":"VR25Y-GML-001",)"
     R"("ColorCode":"BYZ","ItemDim1Code":"XXXL","Qty1":3}]})",
     200},
    // catalogue
    {"GET", "/api/products", "", 200},
    {"GET", "/api/product-detail?code=VR25Y-GML-001", "", 200},
    {"GET", "/api/product-colors?code=VR25Y-GML-001", "", 200},
    {"GET", "/api/product-colorsize?code=VR25Y-GML-001&color=BYZ", "", 200},
    {"GET", "/api/product-secondcolor?code=VR25Y-GML-002&color=LCV", "", 200},
    {"GET", "/api/orderpricelistb2b?model=VR25Y-GML-001&currency=USD", "", 200},
    {"GET", "/api/min-price?model=VR25Y-GML-001&currency=TRY", "", 200},
    {"GET", "/api/min-price?model=VR25Y-GML-001&currency=CHF", "", 400},
    {"GET", "/api/order-inventory?code=VR25Y-GML-001", "", 200},
    // documents
    {"GET", std::string("/api/order/pdf/") + kDemoOrder, "", 200},
    {"GET", "/api/statements?accountcode=IST%201002&startdate=2020-01-01&enddate=2030-12-31", "", 200},
    {"GET", "/api/statements/IST%201002/details?startdate=2020-01-01&enddate=2030-12-31", "", 200},
};

fs::path workdir() { return fs::temp_directory_path() / ("korvel-live-answers-" + std::to_string(::getpid())); }

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// Runs a command and returns its exit status and what it printed.
std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "could not run " + command};
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The service over the test databases on a free port, with the demo
// administrator logged in and the description it serves saved in workdir().
class LiveAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    KORVEL_REQUIRE_ERP_DB();
    fs::remove_all(workdir());
    testing::provide_document_files(workdir());
    port_ = testing::free_port();
    auto env = testing::service_env(kSecret, testing::standin_mail_env(graph_.url()));
    env["LISTEN_ADDR"] = testing::local_address(port_);
    server_ = std::make_unique<ServerProcess>(env, workdir());
    ASSERT_TRUE(testing::wait_for_port(port_, std::chrono::seconds(60))) << server_->output();

    auto login = testing::http_request("POST", url("/api/auth/login"), {"Content-Type: application/json"},
                                       R"({"username":"admin","password":"Demo.Admin2026"})");
    ASSERT_EQ(login.status, 200) << login.body;
    auto session = json::parse(login.body).as_object();
    token_ = std::string(session.at("token").as_string());
    self_ = std::to_string(session.at("user").as_object().at("id").to_number<int64_t>());

    // The description is checked as the service serves it.
    auto description = testing::http_request("GET", url("/openapi.json"));
    ASSERT_EQ(description.status, 200);
    std::ofstream(workdir() / "openapi.json", std::ios::binary) << description.body;
  }
  void TearDown() override {
    server_.reset();
    if (!HasFailure()) fs::remove_all(workdir());
  }
  std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

  // Sends a request (with bearer when one is given) and records the answer
  // for check_recorded.
  testing::HttpResult send(const std::string& method, const std::string& target, const std::string& body,
                           const std::string& bearer) {
    std::vector<std::string> headers = {"Content-Type: application/json"};
    if (!bearer.empty()) headers.push_back("Authorization: Bearer " + bearer);
    auto res = testing::http_request(method, url(target), headers, body);
    recorded_.begin_object()
        .key("method").string(method)
        .key("path").string(target.substr(0, target.find('?')))
        .key("status").integer(res.status)
        .key("content_type").string(res.headers.count("content-type") ? res.headers.at("content-type") : "")
        .key("body").string(res.body)
        .key("headers").begin_object();
    for (const auto& [name, value] : res.headers) recorded_.key(name).string(value);
    recorded_.end_object().end_object();
    return res;
  }

  // Every recorded answer checked by tests/api/check_answers.py against
  // the description the service serves: its exit status and report.
  std::pair<int, std::string> check_recorded() {
    recorded_.end_array();
    std::ofstream(workdir() / "answers.json", std::ios::binary) << std::move(recorded_).finish();
    // Debian's interpreter, which carries python3-jsonschema.
    return run("/usr/bin/python3 " KORVEL_SOURCE_DIR "/tests/api/check_answers.py " +
               (workdir() / "openapi.json").string() + " " + (workdir() / "answers.json").string());
  }

  testing::StandinServer graph_;
  int port_ = 0;
  std::unique_ptr<ServerProcess> server_;
  std::string token_, self_;
  json::Writer recorded_ = [] {
    json::Writer w;
    w.begin_array();
    return w;
  }();
};

TEST_F(LiveAnswers, FitTheApiDescription) {
  for (const auto& probe : kProbes) {
    std::string target = replace_all(probe.target, "{self}", self_);
    auto res = send(probe.method, target, probe.body, probe.bearer ? token_ : "");
    EXPECT_EQ(res.status, probe.status) << probe.method << " " << target << ": " << res.body.substr(0, 400);
  }
  auto [status, report] = check_recorded();
  EXPECT_EQ(status, 0) << "answers that do not fit api/openapi.json:\n" << report;
}

// What the description says of the market scope, through the running
// service for the demo sales user ayse.demir (markets IST and ANK) and the
// order and account of IHR 4001 (market IHR): single orders answer as
// missing ones, a new order for the customer is refused, the existence
// check stays unlimited, the statements answer the account as unknown.
TEST_F(LiveAnswers, MarketScopeAsDescribed) {
  constexpr const char* kOtherMarketOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000009";
  auto login = testing::http_request("POST", url("/api/auth/login"), {"Content-Type: application/json"},
                                     R"({"username":"ayse.demir","password":"Satis.Ayse2026"})");
  ASSERT_EQ(login.status, 200) << login.body;
  std::string sales(json::parse(login.body).as_object().at("token").as_string());
  const std::string order = kOtherMarketOrder;
  struct Case {
    const char* method;
    std::string target, body;
    long status;
    std::string answer;  // the whole body, or its start for documents
  } cases[] = {
      {"GET", "/api/order/get/" + order, "", 404, "Sipariş bulunamadı: " + order + "\n"},
      {"GET", "/api/order/pdf/" + order, "", 500, "header not found\n"},
      {"POST", "/api/order/update", R"({"header":{"OrderHeaderID":")" + order + R"("},"lines":[]})", 404,
       "Sipariş bulunamadı: " + order + "\n"},
      {"POST", "/api/order/create",
       R"({"header":{"CurrAccTypeCode":3,"CurrAccCode":"IHR 4001"},"lines":[{"ItemCode":"VR25Y-GML-001",)"
       R"("ColorCode":"BYZ","ItemDim1Code":"M","Qty1":1,"Price":10}]})",
       403, "Bu müşteri için sipariş yetkiniz yok: IHR 4001\n"},
      {"GET", "/api/order/check/" + order, "", 200, "{\"exists\":true}\n"},
      {"GET", "/api/statements?accountcode=IHR%204001&startdate=2020-01-01&enddate=2099-12-31", "", 404,
       "Cari bulunamadı: IHR 4001\n"},
      {"GET", "/api/statements/IHR%204001/details?startdate=2020-01-01&enddate=2099-12-31", "", 404,
       "Cari bulunamadı: IHR 4001\n"},
  };
  for (const auto& c : cases) {
    auto res = send(c.method, c.target, c.body, sales);
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.target << ": " << res.body.substr(0, 400);
    EXPECT_EQ(res.body, c.answer) << c.method << " " << c.target;
  }
  // The same customer's orders are left out of the lists and the export.
  auto list = send("GET", "/api/orders/list", "", sales);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body.find("IHR 4001"), std::string::npos) << list.body.substr(0, 400);
  EXPECT_NE(list.body.find("IST 1001"), std::string::npos) << list.body.substr(0, 400);

  auto [status, report] = check_recorded();
  EXPECT_EQ(status, 0) << "answers that do not fit api/openapi.json:\n" << report;
}

// The order headers the stand-in holds, as text.
std::set<std::string> StoredOrderIds() {
  std::set<std::string> ids;
  auto rs = testing::erp_db()->query(db::ErpStatement{"test", "", "SELECT OrderHeaderID::text FROM dbo.trOrderHeader"}, {});
  for (const auto& row : rs.rows) ids.insert(row.text(0));
  return ids;
}

// Removes an order the examples created, with its lines and currency rows.
void RemoveOrder(const std::string& id) {
  auto exec = [&](const char* sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {db::Param::str(id)}); };
  exec("DELETE FROM dbo.trOrderLineCurrency WHERE OrderLineID IN "
       "(SELECT OrderLineID FROM dbo.trOrderLine WHERE OrderHeaderID = $1::uuid)");
  exec("DELETE FROM dbo.trOrderLine WHERE OrderHeaderID = $1::uuid");
  exec("DELETE FROM dbo.trOrderHeader WHERE OrderHeaderID = $1::uuid");
}

// Every documented example is usable as written: the reads, the
// validation and the order creation are sent as the description gives
// them and must answer 2xx in the described form; the routes left out (one-time
// tokens, mail, changes to demo data) are listed in send_examples.py.
TEST_F(LiveAnswers, DocumentedExamplesWork) {
  auto before = StoredOrderIds();
  auto [status, report] = run("cd " KORVEL_SOURCE_DIR "/tests/api && /usr/bin/python3 send_examples.py " +
                              (workdir() / "openapi.json").string() + " " + url("") + " " + token_);
  std::set<std::string> created;
  for (const auto& id : StoredOrderIds())
    if (!before.count(id)) created.insert(id);
  for (const auto& id : created) RemoveOrder(id);

  EXPECT_EQ(status, 0) << "documented examples that do not work:\n" << report;
  // The creation example was sent and stored one order.
  EXPECT_EQ(created.size(), 1u) << report;
}

}  // namespace
}  // namespace korvel
