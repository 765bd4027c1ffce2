// Large request bodies must not leave the service at its peak size: the
// memory goes back to the system within seconds.
#include "auth/token.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace korvel::app {
namespace {
using namespace std::chrono_literals;

// Reads the status file word by word until the VmRSS key, whose value is in kB, and divides with
// truncation: 153600 kB gives 150. The result is 0 when the file cannot be opened or holds no such
// key.
long ResidentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long kb = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kb;
      break;
    }
    // Drops the rest of the line, so the next read lands on a key again and not on a value.
    status.ignore(4096, '\n');
  }
  return kb / 1024;
}

// An order of lines lines of one demo variant, about 250 bytes each.
std::string Order(int lines) {
  std::string body = R"({"header":{"CurrAccCode":"IST 1001","Description":"memory"},"lines":[)";
  for (int i = 0; i < lines; ++i) {
    if (i) body += ',';
    // The index goes into both the description and clientKey, so no two lines of the body are
    // equal.
    body += R"({"ItemCode":"VR25Y-GML-001","ColorCode":"BYZ","ItemDim1Code":"M","Qty1":1,"Price":10.5,)"
            R"("VatRate":10,"LineDescription":"a line of a very large order )" + std::to_string(i) +
            R"(","clientKey":"k)" + std::to_string(i) + R"(","ComboKey":"VR25Y-GML-001||BYZ||M||"})";
  }
  return body + "]}";
}

TEST(LargeBodies, MemoryReturnsToTheSystemSoonAfter) {
#ifdef KORVEL_SANITIZED
  GTEST_SKIP() << "a sanitizer's allocator keeps freed memory in quarantine; the resident size says nothing "
                  "about what the real allocator returns (the normal build runs this test)";
#endif
  KORVEL_REQUIRE_APP_DB();
  KORVEL_REQUIRE_ERP_DB();
  const std::string secret = "memory-test-secret";
  int port = testing::free_port();
  auto workdir = std::filesystem::temp_directory_path() / ("korvel-memory-" + std::to_string(::getpid()));
  testing::ServerProcess server(
      testing::service_env(secret, {{"LISTEN_ADDR", testing::local_address(port)}, {"LOG_LEVEL", "info"},
                                    {"ACTIVITY_SPOOL_DIR", "off"}}),
      workdir);
  ASSERT_TRUE(testing::wait_for_port(port, 60s)) << server.output();
  auth::Claims c;
  c.ID = 1000000;
  c.Username = "admin";
  c.RoleID = 3;
  c.RoleCode = "admin";
  c.ExpiresAt = std::time(nullptr) + 300;
  const std::vector<std::string> headers{"Authorization: Bearer " + auth::GenerateToken(c, secret),
                                         "Content-Type: application/json"};
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/order/validate";
  const std::string huge = Order(46000);  // ~10 MB, far above the line limit
  // Guards the generator: with 46000 lines the body passes 9 MiB only while a line averages more
  // than about 205 bytes, so shortening the template fails here and not as a weaker test.
  ASSERT_GT(huge.size(), 9u << 20);
  // Taken once the port answers and before any large body; it only explains a failure, as the
  // limit below is absolute.
  long at_rest = ResidentMiB(server.pid());

  std::vector<std::future<long>> calls;
  // Eight calls on threads of their own put roughly 80 MB of request text in flight. The lambda
  // borrows url, headers and huge, which stay alive because every future is collected below.
  for (int i = 0; i < 8; ++i)
    calls.push_back(std::async(std::launch::async, [&] { return testing::http_request("POST", url, headers, huge).status; }));
  for (auto& call : calls) EXPECT_EQ(call.get(), 400);
  // Resident size is read only after all the answers are in and this pause has passed, so the
  // check covers memory kept afterwards, not the peak.
  std::this_thread::sleep_for(5s);
  long after = ResidentMiB(server.pid());
  EXPECT_LT(after, 150) << "at rest " << at_rest << " MiB";
  std::filesystem::remove_all(workdir);
}

}  // namespace
}  // namespace korvel::app
