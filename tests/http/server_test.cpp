// The HTTP server over a real socket: keep-alive, the body limit, the read
// time-out, a handler fault that must not take the process down, the
// connection cap, running out of descriptors, peers' addresses, answers
// sent from shared bytes, a client that leaves while its request is
// handled, and streamed answers.
#include "http/body_stream.h"
#include "http/reply.h"
#include "http/server.h"
#include "support/capture_log.h"
#include "support/server_process.h"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace korvel::http {
namespace {
namespace asio = boost::asio;
using asio::ip::tcp;

struct ServerTest : ::testing::Test {
  testing::CaptureLog log;
  std::unique_ptr<Server> server;

  std::atomic<bool> saw_client_gone{false};
  // What the endless stream has handed to the connection, and whether it
  // has learnt that its client is gone.
  std::atomic<size_t> streamed_bytes{0};
  std::atomic<bool> stream_stopped{false};
  // A kept answer, larger than one socket write.
  std::shared_ptr<const std::string> shared_answer =
      std::make_shared<const std::string>("[" + std::string(300000, 'x') + "]\n");

  void start(ServerOptions o, std::string address = "127.0.0.1") {
    o.address = std::move(address);
    o.port = 0;
    server = std::make_unique<Server>(o, [this](Request& req, Response& res) {
      if (req.path == "/boom") throw std::runtime_error("handler fault");
      if (req.path == "/header") res.headers.set("X-Echo", "a\r\nSet-Cookie: x=1");
      if (req.path == "/peer") return write_error(res, 200, req.remote_addr);
      if (req.path == "/held") res.send_after = std::chrono::milliseconds(400);
      if (req.path == "/shared") return write_json(res, 200, shared_answer);
      if (req.path == "/stream") return stream(res, std::stoul(req.query("bytes")));
      if (req.path == "/stream-broken") {
        stream(res, 3 * BodyStream::kPiece, /*finish=*/false);
        return write_error(res, 500, "failed after the start");  // what the failure guard does
      }
      if (req.path == "/stream-endless") {
        BodyStream out(res, 200, "text/plain");
        try {
          for (size_t i = 0; i < 16384; ++i) {  // a GiB
            out.write(std::string(BodyStream::kPiece, 'e'));
            streamed_bytes += BodyStream::kPiece;
          }
          out.finish();
        } catch (const ClientGone&) {
          stream_stopped = true;
        }
        return;
      }
      if (req.path == "/wait-for-client") {
        for (int i = 0; i < 40 && !req.client_gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        saw_client_gone = req.client_gone();
      }
      write_json(res, 200, "{\"path\":\"" + req.path + "\",\"size\":" + std::to_string(req.body.size()) + "}\n");
    });
    server->start();
  }
  void TearDown() override {
    if (server) server->stop(std::chrono::milliseconds(500));
  }

  // bytes of the pattern abc…z abc…, written in uneven parts.
  static std::string pattern(size_t bytes) {
    std::string s(bytes, ' ');
    for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
  }
  static void stream(Response& res, size_t bytes, bool finish = true) {
    BodyStream out(res, 200, "text/plain");
    std::string all = pattern(bytes);
    for (size_t at = 0; at < bytes; at += 1000) out.write(std::string_view(all).substr(at, 1000));
    if (finish) out.finish();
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

  std::unique_ptr<tcp::socket> connect(asio::io_context& io) {
    auto s = std::make_unique<tcp::socket>(io);
    s->connect({asio::ip::make_address("127.0.0.1"), server->port()});
    return s;
  }
  // Sends one request on s and waits up to limit for the start of an answer.
  static bool answered(tcp::socket& s, std::chrono::milliseconds limit) {
    std::string req = "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
    asio::write(s, asio::buffer(req));
    pollfd p{s.native_handle(), POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(limit.count())) == 1;
  }
  size_t log_lines_with(std::string_view needle) {
    size_t n = 0;
    for (const auto& l : log.err()) n += l.find(needle) != std::string::npos;
    return n;
  }
};

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  start({});
  std::string two = "GET /a HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string got = exchange(two);
  EXPECT_NE(got.find("{\"path\":\"/a\""), std::string::npos) << got;
  EXPECT_NE(got.find("{\"path\":\"/b\""), std::string::npos) << got;
}

// A held answer waits on its connection, not on a worker: with one worker,
// another request is answered while the first is still held.
TEST_F(ServerTest, HeldAnswerGoesOutLaterWithoutHoldingAWorker) {
  ServerOptions o;
  o.worker_threads = 1;
  start(o);
  asio::io_context io;
  auto held = connect(io);
  auto begin = std::chrono::steady_clock::now();
  asio::write(*held, asio::buffer(std::string("GET /held HTTP/1.1\r\nHost: x\r\n\r\n")));
  auto other = connect(io);
  EXPECT_TRUE(answered(*other, std::chrono::milliseconds(300))) << "the one worker is free while an answer is held";
  pollfd p{held->native_handle(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 0), 0) << "held for its pause";
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(400));
  char buf[4096];
  size_t n = held->read_some(asio::buffer(buf));
  EXPECT_NE(std::string(buf, n).find("\"path\":\"/held\""), std::string::npos);
  EXPECT_TRUE(answered(*held, std::chrono::milliseconds(1000))) << "the connection stays usable";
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

// A shared answer goes out whole, as often as it is asked for, and stays
// as it was; HEAD gives its length only.
TEST_F(ServerTest, SharedAnswerIsSentWholeEachTime) {
  start({});
  std::string twice = exchange(
      "GET /shared HTTP/1.1\r\nHost: x\r\n\r\nGET /shared HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  std::string head = "Content-Length: " + std::to_string(shared_answer->size()) + "\r\n";
  size_t first = twice.find(*shared_answer);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(twice.find(*shared_answer, first + shared_answer->size()), std::string::npos);
  EXPECT_NE(twice.find(head), std::string::npos);
  EXPECT_EQ(*shared_answer, "[" + std::string(300000, 'x') + "]\n");

  std::string got = exchange("HEAD /shared HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_NE(got.find(head), std::string::npos) << got;
  EXPECT_EQ(got.find("xxx"), std::string::npos);
}

TEST_F(ServerTest, MappedIPv4PeersAreWrittenAsIPv4) {
  start({}, "::");  // dual-stack: IPv4 clients arrive as ::ffff:a.b.c.d
  auto res = testing::http_request("GET", url("/peer"));
  ASSERT_EQ(res.status, 200);
  EXPECT_TRUE(res.body.starts_with("127.0.0.1:")) << res.body;
}

TEST_F(ServerTest, ConnectionsPastTheCapWaitForOneToClose) {
  ServerOptions o;
  o.max_connections = 2;
  start(o);
  asio::io_context io;
  auto first = connect(io);
  auto second = connect(io);
  ASSERT_TRUE(answered(*first, std::chrono::seconds(5)));
  auto third = connect(io);  // completes in the backlog, but is not served
  EXPECT_FALSE(answered(*third, std::chrono::milliseconds(500)));
  first->close();
  EXPECT_TRUE(answered(*second, std::chrono::seconds(5)));
  EXPECT_TRUE(answered(*third, std::chrono::seconds(5)));
  EXPECT_LE(log_lines_with("HTTP_MAX_CONNECTIONS"), 1u);
}

// The process runs out of descriptors while a client waits in the backlog:
// the server must neither spin on the failing accept nor log every attempt,
// and must serve the client once a descriptor is free again.
TEST_F(ServerTest, RunningOutOfDescriptorsPausesAcceptingAndRecovers) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers probe memory through a pipe; with no descriptor left
  // they report sound objects as bad. The normal build runs this test.
  GTEST_SKIP() << "needs descriptors the sanitizers would take";
#endif
  start({});
  asio::io_context io;
  auto warm = connect(io);
  ASSERT_TRUE(answered(*warm, std::chrono::seconds(5)));

  // A short descriptor table, filled up but for one descriptor for the
  // client: the server has none left to accept with.
  struct Exhausted {
    rlimit saved{};
    std::vector<int> filler;
    Exhausted() {
      getrlimit(RLIMIT_NOFILE, &saved);
      int probe = dup(0);
      rlimit low = saved;
      low.rlim_cur = static_cast<rlim_t>(probe) + 64;
      close(probe);
      setrlimit(RLIMIT_NOFILE, &low);
      for (int fd; (fd = dup(0)) >= 0;) filler.push_back(fd);
      error = errno;
    }
    int error = 0;
    void release_one() {
      close(filler.back());
      filler.pop_back();
    }
    ~Exhausted() {
      for (int fd : filler) close(fd);
      setrlimit(RLIMIT_NOFILE, &saved);
    }
  };
  auto exhausted = std::make_unique<Exhausted>();
  ASSERT_EQ(exhausted->error, EMFILE);
  exhausted->release_one();
  auto waiting = connect(io);
  std::string req = "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
  asio::write(*waiting, asio::buffer(req));

  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  getrusage(RUSAGE_SELF, &after);
  auto cpu_ms = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1000;
  };
  EXPECT_LT(cpu_ms(after) - cpu_ms(before), 300) << "the accept loop spins";
  EXPECT_EQ(log_lines_with("accept error"), 1u);

  exhausted.reset();
  pollfd p{waiting->native_handle(), POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 5000), 1) << "the waiting client was never served";
  EXPECT_EQ(log_lines_with("accepting again"), 1u);
}

TEST_F(ServerTest, HandlerLearnsThatItsClientLeft) {
  start({});
  {
    asio::io_context io;
    auto s = connect(io);
    std::string req = "GET /wait-for-client HTTP/1.1\r\nHost: x\r\n\r\n";
    asio::write(*s, asio::buffer(req));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }  // closed while the handler runs
  for (int i = 0; i < 100 && !saw_client_gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(saw_client_gone);

  // A client that stays, even one that sends its next request early, is
  // not taken for gone.
  saw_client_gone = false;
  std::string two = "GET /wait-for-client HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string got = exchange(two);
  EXPECT_FALSE(saw_client_gone);
  EXPECT_NE(got.find("{\"path\":\"/b\""), std::string::npos) << got;
}

// An answer that ends within its first piece goes out with its length;
// a longer one in chunks, whole and in order, and the connection serves on.
TEST_F(ServerTest, StreamedAnswersArriveWhole) {
  start({});
  for (size_t bytes : {size_t{0}, size_t{5000}, BodyStream::kPiece - 1, BodyStream::kPiece, size_t{1} << 22}) {
    auto res = testing::http_request("GET", url("/stream?bytes=" + std::to_string(bytes)));
    ASSERT_EQ(res.status, 200) << bytes;
    EXPECT_EQ(res.body, pattern(bytes)) << bytes;
    bool chunked = bytes >= BodyStream::kPiece;
    EXPECT_EQ(res.headers.count("transfer-encoding") == 1, chunked) << bytes;
    EXPECT_EQ(res.headers.count("content-length") == 1, !chunked) << bytes;
  }
  std::string two = "GET /stream?bytes=300000 HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  std::string got = exchange(two);
  EXPECT_NE(got.find("\r\n0\r\n\r\n"), std::string::npos) << "the last chunk";
  EXPECT_NE(got.find("{\"path\":\"/b\""), std::string::npos) << "the kept-alive connection serves on";
}

// Once pieces have gone out, a failure cannot be answered any more: the
// connection closes without the last chunk, and the client sees a broken
// answer rather than a short one that looks whole.
TEST_F(ServerTest, StreamFailingAfterItsStartEndsTheConnection) {
  start({});
  std::string got = exchange("GET /stream-broken HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got.substr(0, 200);
  EXPECT_EQ(got.find("\r\n0\r\n\r\n"), std::string::npos);
  EXPECT_EQ(got.find("failed after the start"), std::string::npos);
  EXPECT_EQ(testing::http_request("GET", url("/stream-broken")).status, 0) << "curl reports the cut answer";
}

// A client that does not read holds the producer: what it has handed over
// stays within the socket buffers and one piece, far below the gigabyte it
// would write. When the client leaves, the producer learns it and stops.
TEST_F(ServerTest, ClientThatDoesNotReadHoldsTheProducer) {
  start({});
  asio::io_context io;
  auto s = std::make_unique<tcp::socket>(io);
  s->open(tcp::v4());
  s->set_option(asio::socket_base::receive_buffer_size(64 * 1024));
  s->connect({asio::ip::make_address("127.0.0.1"), server->port()});
  asio::write(*s, asio::buffer(std::string("GET /stream-endless HTTP/1.1\r\nHost: x\r\n\r\n")));
  // Until the producer has stood still for half a second.
  size_t seen = 0;
  for (int still = 0, i = 0; still < 10 && i < 400; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    size_t now = streamed_bytes;
    still = now == seen && now > 0 ? still + 1 : 0;
    seen = now;
  }
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, size_t{32} << 20) << "the producer ran ahead of its client";
  s.reset();
  for (int i = 0; i < 200 && !stream_stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(stream_stopped);
}

}  // namespace
}  // namespace korvel::http
