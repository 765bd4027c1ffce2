// The HTTP server over a real socket: keep-alive, the body limit, the read
// time-out, and a handler fault that must not take the process down.
#include "http/reply.h"
#include "http/server.h"
#include "support/capture_log.h"
#include "support/server_process.h"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

namespace korvel::http {
namespace {
namespace asio = boost::asio;
using asio::ip::tcp;

struct ServerTest : ::testing::Test {
  testing::CaptureLog log;
  std::unique_ptr<Server> server;

  void start(ServerOptions o) {
    o.address = "127.0.0.1";
    o.port = 0;
    server = std::make_unique<Server>(o, [](Request& req, Response& res) {
      if (req.path == "/boom") throw std::runtime_error("handler fault");
      if (req.path == "/header") res.headers.set("X-Echo", "a\r\nSet-Cookie: x=1");
      write_json(res, 200, "{\"path\":\"" + req.path + "\",\"size\":" + std::to_string(req.body.size()) + "}\n");
    });
    server->start();
  }
  void TearDown() override {
    if (server) server->stop(std::chrono::milliseconds(500));
  }

  // Sends raw bytes and reads until the server closes or `until` is seen.
  std::string exchange(const std::string& raw, const std::string& until = {}) {
    asio::io_context io;
    tcp::socket s(io);
    s.connect({asio::ip::make_address("127.0.0.1"), server->port()});
    asio::write(s, asio::buffer(raw));
    std::string got;
    char buf[4096];
    boost::system::error_code ec;
    while (true) {
      size_t n = s.read_some(asio::buffer(buf), ec);
      if (ec) break;
      got.append(buf, n);
      if (!until.empty() && got.find(until) != std::string::npos) break;
    }
    return got;
  }
  std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server->port()) + path; }
};

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  start({});
  std::string two = "GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string got = exchange(two);
  EXPECT_NE(got.find("{\"path\":\"/a\""), std::string::npos) << got;
  EXPECT_NE(got.find("{\"path\":\"/b\""), std::string::npos) << got;
}

TEST_F(ServerTest, OversizedBodyGets413) {
  ServerOptions o;
  o.max_body_bytes = 1024;
  start(o);
  auto res = testing::http_request("POST", url("/x"), {"Content-Type: text/plain"}, std::string(4096, 'a'));
  EXPECT_EQ(res.status, 413);
  auto ok = testing::http_request("POST", url("/x"), {"Content-Type: text/plain"}, std::string(1000, 'a'));
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "{\"path\":\"/x\",\"size\":1000}\n");
}

TEST_F(ServerTest, SlowClientIsDisconnected) {
  ServerOptions o;
  o.read_timeout = std::chrono::seconds(1);
  start(o);
  auto started = std::chrono::steady_clock::now();
  std::string got = exchange("GET /slow HTTP/1.1\r\nHost: x\r\n");  // never finishes its headers
  EXPECT_EQ(got, "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST_F(ServerTest, HandlerFaultDropsOnlyThatConnection) {
  start({});
  auto broken = testing::http_request("GET", url("/boom"));
  EXPECT_EQ(broken.status, 0);  // no answer
  auto next = testing::http_request("GET", url("/fine"));
  EXPECT_EQ(next.status, 200);
  EXPECT_TRUE(log.has_err("handler fault"));
}

TEST_F(ServerTest, LineBreaksInHeaderValuesAreNeutralised) {
  start({});
  std::string got = exchange("GET /header HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(got.find("X-Echo: a  Set-Cookie: x=1\r\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("\r\nSet-Cookie"), std::string::npos) << got;
}

TEST_F(ServerTest, HeadHasHeadersButNoBody) {
  start({});
  std::string got = exchange("HEAD /h HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(got.find("Content-Length: 23"), std::string::npos) << got;
  EXPECT_EQ(got.find("{\"path\""), std::string::npos) << got;
}

}  // namespace
}  // namespace korvel::http
