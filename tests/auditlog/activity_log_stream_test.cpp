// GET /api/activity-logs over a socket with a table of 100,000 entries: the
// answer is streamed while the rows are read, arrives whole and in order
// with the same bytes as when it is built whole, waits for a client that
// does not read, and is cut (never ended as if whole) when the database
// fails under it.
#include "auditlog/activity_log_handler.h"

#include "auditlog/activity_log_query.h"
#include "base/json_reader.h"
#include "db/pg.h"
#include "http/failure_guard.h"
#include "http/server.h"
#include "support/capture_log.h"
#include "support/server_process.h"
#include "support/test_env.h"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace korvel::auditlog {
namespace {
namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Every row of these tests carries this category; the service's own
// sessions carry it as their application name.
const std::string kCategory = "idt_logstream";
constexpr int kRows = 100000;

class ActivityLogStream : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_APP_DB();
    clear();
    // One entry a millisecond from 2024-06-01; every thousandth carries
    // text the writer escapes.
    admin().query(
        "INSERT INTO mk_user_activity_log (username, action_category, action_type, action_target, description, "
        "http_status, is_success, created_at) "
        "SELECT 'idt_stream_' || g, $1, 'route_access', '/api/x/' || g, "
        "CASE WHEN g % 1000 = 0 THEN 'a <b> & \"c\" ü' ELSE 'GET /api/x' END, 200, true, "
        "timestamptz '2024-06-01 00:00:00+00' + g * interval '1 millisecond' "
        "FROM generate_series(1, $2::int) g",
        {db::Param::str(kCategory), db::Param::i64(kRows)});
    deps_ = testing::deps();
    deps_.pg = db::PgPool::open(testing::env_or_empty("TEST_POSTGRES_CONN") + " application_name=" + kCategory, {2, 2});
    http::ServerOptions o;
    o.address = "127.0.0.1";
    o.port = 0;
    server_ = std::make_unique<http::Server>(o, http::FailureGuard(bind_handler(deps_, AdminActivityLogsHandler)));
    server_->start();
  }
  void TearDown() override {
    if (server_) server_->stop(500ms);
    if (testing::app_db()) clear();
  }
  void clear() { admin().query("DELETE FROM mk_user_activity_log WHERE action_category = $1", {db::Param::str(kCategory)}); }
  db::PgPool& admin() { return *testing::app_db(); }
  std::string path() const { return "/api/activity-logs?action_category=" + kCategory; }

  AppDeps deps_;
  std::unique_ptr<http::Server> server_;
};

TEST_F(ActivityLogStream, AHundredThousandRowsArriveWholeAndInOrder) {
  // limit=abc is no usable limit: every row, as before.
  const std::string target = path() + "&limit=abc&page=x";
  auto res = testing::http_request("GET", "http://127.0.0.1:" + std::to_string(server_->port()) + target);
  ASSERT_EQ(res.status, 200) << res.body.substr(0, 300);
  EXPECT_EQ(res.headers["transfer-encoding"], "chunked");
  EXPECT_EQ(res.headers["content-type"], "application/json");

  auto doc = json::parse(res.body);
  const auto& obj = json::as_object(doc);
  EXPECT_EQ(obj.at("total").as_int64(), kRows);
  EXPECT_EQ(obj.at("limit").as_int64(), 0);
  EXPECT_EQ(obj.at("page").as_int64(), 0);
  const auto& items = obj.at("items").as_array();
  ASSERT_EQ(items.size(), static_cast<size_t>(kRows));
  for (int i = 0; i < kRows; ++i) {
    int g = kRows - i;  // newest first
    const auto& item = items[i].as_object();
    ASSERT_EQ(item.at("username").as_string(), "idt_stream_" + std::to_string(g)) << i;
    ASSERT_EQ(item.at("created_at").as_string(),
              format_rfc3339(*parse_date_param("2024-06-01") + std::chrono::milliseconds(g)))
        << i;
  }
  EXPECT_EQ(items[kRows - 1000].as_object().at("description").as_string(), "a <b> & \"c\" ü");

  // The same bytes as the answer built whole (a handler called without a
  // socket collects it).
  auto req = http::make_request("GET", target);
  http::Response whole;
  testing::handle(AdminActivityLogsHandler, deps_, req, whole);
  EXPECT_EQ(whole.effective_status(), 200);
  EXPECT_TRUE(whole.body == res.body) << "streamed and whole answers differ";
}

// A client that reads nothing holds the answer after a few pieces: the
// service's transaction stays open at its cursor rather than reading every
// row ahead. When the database session then ends, the answer is cut off:
// no last chunk, no total, so it cannot pass for a whole one.
TEST_F(ActivityLogStream, AnswerWaitsForItsClientAndIsCutWhenTheDatabaseFails) {
  testing::CaptureLog log;
  asio::io_context io;
  tcp::socket s(io);
  s.open(tcp::v4());
  s.set_option(asio::socket_base::receive_buffer_size(64 * 1024));
  s.connect({asio::ip::make_address("127.0.0.1"), server_->port()});
  asio::write(s, asio::buffer("GET " + path() + " HTTP/1.1\r\nHost: x\r\n\r\n"));

  auto waiting_at_cursor = [&] {
    return admin()
               .query("SELECT count(*) FROM pg_stat_activity WHERE application_name = $1 "
                      "AND state = 'idle in transaction' AND query LIKE 'FETCH%'",
                      {db::Param::str(kCategory)})
               .rows.at(0)
               .int64(0) == 1;
  };
  bool waiting = false;
  for (int i = 0; i < 200 && !waiting; ++i) {
    std::this_thread::sleep_for(50ms);
    waiting = waiting_at_cursor();
  }
  ASSERT_TRUE(waiting) << "the service never stood at its cursor";
  admin().query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = $1",
                {db::Param::str(kCategory)});

  std::string got;
  char buf[65536];
  boost::system::error_code ec;
  for (size_t n; (n = s.read_some(asio::buffer(buf), ec), !ec);) got.append(buf, n);
  EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got.substr(0, 200);
  EXPECT_NE(got.find("Transfer-Encoding: chunked"), std::string::npos) << got.substr(0, 300);
  EXPECT_EQ(got.find("\r\n0\r\n\r\n"), std::string::npos) << "a cut answer must not end as a whole one";
  EXPECT_EQ(got.find("\"total\":"), std::string::npos);
  EXPECT_LT(got.size(), size_t{kRows} * 300) << "far from every row";
  EXPECT_TRUE(log.has_err("[activity logs]"));
}

}  // namespace
}  // namespace korvel::auditlog
