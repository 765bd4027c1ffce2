#include "http/server.h"

#include "http/in_flight.h"
#include "http/shared_text_body.h"

#include "base/memory_release.h"

#include "base/log.h"

#include <fmt/format.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

namespace {
std::atomic<int> g_requests_in_flight{0};
}  // namespace

int requests_in_flight() { return g_requests_in_flight.load(std::memory_order_relaxed); }
using tcp = asio::ip::tcp;

namespace {

Request to_request(const bhttp::request<bhttp::string_body>& in, const std::string& remote) {
  Request r = make_request(std::string(in.method_string()), std::string(in.target()), in.body());
  for (const auto& f : in) r.headers.add(std::string(f.name_string()), std::string(f.value()));
  r.remote_addr = remote;
  return r;
}

using WireResponse = bhttp::response<SharedTextBody>;

// The status and header fields of res, and a Date when it has none.
template <typename Message>
void put_head(Message& out, const Response& res) {
  out.result(static_cast<bhttp::status>(res.effective_status()));
  for (const auto& [k, v] : res.headers.items()) {
    // A line break in a value would end the header early and let the rest
    // pass as further headers or a body; it becomes a blank instead.
    std::string value = v;
    for (auto& ch : value)
      if (ch == '\r' || ch == '\n' || ch == '\0') ch = ' ';
    out.insert(k, value);
  }
  if (!out.count(bhttp::field::date)) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    out.set(bhttp::field::date, buf);
  }
}

WireResponse to_wire(Response&& res, unsigned version, bool keep_alive, bool head) {
  WireResponse out{static_cast<bhttp::status>(res.effective_status()), version};
  put_head(out, res);
  int status = res.effective_status();
  bool bodyless = status == 204 || status == 304 || (status >= 100 && status < 200);
  size_t length = res.shared_body ? res.shared_body->size() : res.body.size();
  if (!bodyless && !out.count(bhttp::field::content_type) && length > 0)
    out.set(bhttp::field::content_type, "text/plain; charset=utf-8");
  if (!head && !bodyless)
    out.body() = res.shared_body ? std::move(res.shared_body) : std::make_shared<const std::string>(std::move(res.body));
  out.keep_alive(keep_alive);
  if (!bodyless) out.content_length(length);
  return out;
}

// How a peer is written in logs and the activity log: a dual-stack
// listener sees IPv4 clients as "::ffff:a.b.c.d", which is shown in its
// plain IPv4 form.
std::string peer_text(const tcp::endpoint& ep) {
  auto addr = ep.address();
  if (addr.is_v6() && addr.to_v6().is_v4_mapped())
    addr = asio::ip::make_address_v4(asio::ip::v4_mapped, addr.to_v6());
  return addr.is_v6() ? "[" + addr.to_string() + "]:" + std::to_string(ep.port())
                      : addr.to_string() + ":" + std::to_string(ep.port());
}

// Accept failures that come from running out of a resource rather than
// from one failed connection: the pending connection stays in the backlog,
// so accepting again at once fails again at once.
bool is_resource_exhaustion(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == boost::system::error_code(ENFILE, boost::system::system_category());
}

// Whether the peer of a connection nobody is reading has closed it (end of
// stream or a reset). Bytes of a next, pipelined request mean it is still
// there.
bool peer_has_closed(int fd) {
  char byte;
  ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n > 0) return false;
  if (n == 0) return true;
  return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

constexpr auto kFirstAcceptPause = std::chrono::milliseconds(50);
constexpr auto kLongestAcceptPause = std::chrono::seconds(1);

}  // namespace

uint64_t raise_open_file_limit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 0;
  if (lim.rlim_cur < lim.rlim_max) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) return raised.rlim_cur;
  }
  return lim.rlim_cur;
}

struct Server::Impl {
  // Declared first so that they outlive the io_context: sessions still
  // queued there when it is destroyed report their end to these.
  std::atomic<bool> stopping{false};
  std::atomic<size_t> open_connections{0};
  std::atomic<bool> accept_paused{false};  // at the connection cap

  ServerOptions options;
  Handler handler;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  asio::thread_pool workers;
  tcp::acceptor acceptor{io};
  std::vector<std::thread> io_threads;
  std::atomic<int> in_flight{0};
  std::mutex mutex;
  std::condition_variable idle;
  std::condition_variable stopped_cv;
  bool stopped = false;
  // Accepting after running out of descriptors: one log line per episode
  // and a growing pause between attempts.
  asio::steady_timer accept_pause{io};
  std::chrono::milliseconds next_pause{kFirstAcceptPause};
  size_t failed_accepts = 0;
  std::chrono::steady_clock::time_point last_cap_log{};

  Impl(ServerOptions o, Handler h) : options(std::move(o)), handler(std::move(h)), workers(options.worker_threads) {}

  void accept();
  void on_accept_failure(const beast::error_code& ec);
  void accept_next();
  void connection_closed() {
    size_t left = --open_connections;
    if (stopping || left >= options.max_connections) return;
    if (accept_paused.exchange(false)) asio::post(acceptor.get_executor(), [this] { accept(); });
  }
  void request_done() {
    --g_requests_in_flight;
    if (--in_flight == 0) {
      std::lock_guard lock(mutex);
      idle.notify_all();
    }
  }
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Server::Impl* server) : stream_(std::move(socket)), server_(server) {
    beast::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = peer_text(ep);
  }
  ~Session() { server_->connection_closed(); }

  void start() { read(); }

 private:
  void read() {
    if (server_->stopping) return close();
    parser_.emplace();
    parser_->body_limit(server_->options.max_body_bytes);
    parser_->header_limit(64 * 1024);
    stream_.expires_after(server_->options.read_timeout);
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted)
      return close();
    if (ec == bhttp::error::body_limit) {
      Response res;
      res.status = 413;
      res.headers.set("Content-Type", "text/plain; charset=utf-8");
      res.body = "request body too large\n";
      return send(std::move(res), 11, false, false);
    }
    if (ec) {
      Response res;
      res.status = 400;
      res.headers.set("Content-Type", "text/plain; charset=utf-8");
      res.body = "400 Bad Request";
      return send(std::move(res), 11, false, false);
    }
    auto req = parser_->release();
    stream_.expires_never();
    ++server_->in_flight;
    ++g_requests_in_flight;
    asio::post(server_->workers, [self = shared_from_this(), req = std::move(req)]() mutable {
      self->handle(std::move(req));
    });
  }

  void handle(bhttp::request<bhttp::string_body> wire) {
    bool keep_alive = wire.keep_alive() && !server_->stopping;
    bool head = wire.method() == bhttp::verb::head;
    unsigned version = wire.version();
    Request req = to_request(wire, remote_);
    // Nothing reads the socket while the handler runs (this session holds
    // it open until the answer is sent), so a look at it tells whether the
    // client has gone.
    req.ctx.client_gone = [fd = stream_.socket().native_handle()] { return peer_has_closed(fd); };
    if (head) req.method = "HEAD";
    Response res;
    auto streamed = std::make_shared<Streamed>(shared_from_this(), version, keep_alive, head);
    res.sink = streamed;
    try {
      server_->handler(req, res);
    } catch (const std::exception& e) {
      // A failure outside a route's failure guard: the connection is
      // dropped without an answer; other requests go on.
      logging::logf("http: panic serving {}: {}", remote_, e.what());
      server_->request_done();
      asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
      return;
    } catch (...) {
      logging::logf("http: panic serving {}: unknown failure", remote_);
      server_->request_done();
      asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
      return;
    }
    res.sink.reset();
    if (streamed->started()) return end_streamed(streamed->finished() && keep_alive);
    bool large = req.body.size() >= memory::kLargeBytes || res.body.size() >= memory::kLargeBytes;
    if (res.send_after.count() > 0) {
      // Held on the connection's own executor: the worker is free at once.
      auto timer = std::make_shared<asio::steady_timer>(stream_.get_executor(), res.send_after);
      timer->async_wait([self = shared_from_this(), timer, res = std::move(res), version, keep_alive,
                         head](beast::error_code) mutable {
        self->send(std::move(res), version, keep_alive, head, /*counted=*/true);
      });
    } else {
      asio::post(stream_.get_executor(), [self = shared_from_this(), res = std::move(res), version, keep_alive,
                                          head]() mutable {
        self->send(std::move(res), version, keep_alive, head, /*counted=*/true);
      });
    }
    if (large) {
      // The body's copies are freed here; the answer's once it is sent.
      wire = {};
      req = Request{};
      memory::note_large_work();
    }
  }

  // The pieces of a streamed answer (http/body_stream.h), written from the
  // handler's worker as it produces them. Each waits until the socket has
  // taken it, so a client that does not read holds the producer, not a
  // growing queue of pieces; the write time-out counts per piece.
  class Streamed : public BodySink {
   public:
    Streamed(std::shared_ptr<Session> session, unsigned version, bool keep_alive, bool head)
        : session_(std::move(session)), version_(version), chunked_(version >= 11), keep_alive_(keep_alive && chunked_),
          head_(head) {}

    bool send(const Response& res, std::string_view piece) override {
      if (broken_ || finished_) return false;
      if (!started_) {
        started_ = true;
        header_.version(version_);
        put_head(header_, res);
        header_.keep_alive(keep_alive_);
        // HTTP/1.0 knows no chunks: the answer then ends with the connection.
        if (chunked_) header_.chunked(true);
        serializer_.emplace(header_);
        return run([this, piece](Done done) {
          bhttp::async_write_header(session_->stream_, *serializer_,
                                    [this, piece, done](beast::error_code ec, size_t) {
                                      if (ec || head_) return done(ec);
                                      write_piece(piece, done);
                                    });
        });
      }
      if (head_) return true;
      return run([this, piece](Done done) { write_piece(piece, done); });
    }

    bool finish() override {
      if (broken_ || !started_) return false;
      if (!finished_ && chunked_ && !head_)
        if (!run([this](Done done) {
              asio::async_write(session_->stream_, bhttp::make_chunk_last(),
                                [done](beast::error_code ec, size_t) { done(ec); });
            }))
          return false;
      finished_ = true;
      return true;
    }

    bool started() const override { return started_; }
    bool finished() const { return finished_; }

   private:
    using Done = std::function<void(beast::error_code)>;

    void write_piece(std::string_view piece, const Done& done) {
      asio::const_buffer bytes(piece.data(), piece.size());
      auto written = [done](beast::error_code ec, size_t) { done(ec); };
      if (chunked_) asio::async_write(session_->stream_, bhttp::make_chunk(bytes), written);
      else asio::async_write(session_->stream_, bytes, written);
    }

    // Starts a write on the connection's executor and waits for it.
    template <typename Start>
    bool run(Start start) {
      auto done = std::make_shared<std::promise<beast::error_code>>();
      auto result = done->get_future();
      asio::post(session_->stream_.get_executor(), [this, start = std::move(start), done]() mutable {
        session_->stream_.expires_after(session_->server_->options.write_timeout);
        start([done](beast::error_code ec) { done->set_value(ec); });
      });
      // Once the server has stopped its I/O threads a write never completes.
      while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        if (session_->server_->io.stopped()) return !(broken_ = true);
      if (result.get()) return !(broken_ = true);
      return true;
    }

    std::shared_ptr<Session> session_;
    const unsigned version_;
    const bool chunked_, keep_alive_, head_;
    bhttp::response<bhttp::empty_body> header_;
    std::optional<bhttp::response_serializer<bhttp::empty_body>> serializer_;
    bool started_ = false, finished_ = false, broken_ = false;
  };

  // A streamed answer went out from the worker: the connection goes on when
  // it is whole, and is closed when it is not, so that the client sees a
  // broken answer rather than a short one.
  void end_streamed(bool go_on) {
    server_->request_done();
    memory::note_large_work();
    asio::post(stream_.get_executor(), [self = shared_from_this(), go_on] {
      if (go_on) self->read();
      else self->close();
    });
  }

  void send(Response&& res, unsigned version, bool keep_alive, bool head, bool counted = false) {
    auto msg = std::make_shared<WireResponse>(to_wire(std::move(res), version, keep_alive, head));
    stream_.expires_after(server_->options.write_timeout);
    bhttp::async_write(stream_, *msg, [self = shared_from_this(), msg, keep_alive, counted](beast::error_code ec, size_t) {
      if (counted) self->server_->request_done();
      if (ec || !keep_alive) return self->close();
      self->read();
    });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Server::Impl* server_;
  std::string remote_;
};

}  // namespace

void Server::Impl::accept() {
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || stopping) return;
    if (is_resource_exhaustion(ec)) return on_accept_failure(ec);
    if (failed_accepts > 0) {
      logging::logf("http: accepting again after {} failed attempts", failed_accepts);
      failed_accepts = 0;
      next_pause = kFirstAcceptPause;
    }
    if (ec) {
      // One connection that failed (reset before it was accepted, say):
      // the next one is unaffected.
      logging::logf("http: accept error: {}", ec.message());
      return accept();
    }
    socket.set_option(tcp::no_delay(true), ec);
    ++open_connections;  // before the session can end and count itself out
    std::make_shared<Session>(std::move(socket), this)->start();
    accept_next();
  });
}

void Server::Impl::on_accept_failure(const beast::error_code& ec) {
  if (failed_accepts++ == 0)
    logging::logf("http: accept error: {}; pausing new connections until descriptors are free", ec.message());
  accept_pause.expires_after(next_pause);
  next_pause = std::min<std::chrono::milliseconds>(next_pause * 2, kLongestAcceptPause);
  accept_pause.async_wait([this](beast::error_code wait_ec) {
    if (wait_ec || stopping) return;
    accept();
  });
}

void Server::Impl::accept_next() {
  if (open_connections < options.max_connections) return accept();
  // At the cap: stop accepting; the connection that closes next resumes.
  // A connection may have closed between the count and the flag, so the
  // count is looked at once more.
  accept_paused = true;
  auto now = std::chrono::steady_clock::now();
  if (now - last_cap_log > std::chrono::minutes(1)) {
    last_cap_log = now;
    logging::logf("http: {} connections open (HTTP_MAX_CONNECTIONS); new ones wait", options.max_connections);
  }
  if (open_connections < options.max_connections && accept_paused.exchange(false)) accept();
}

Server::Server(ServerOptions options, Handler handler)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler))) {}

Server::~Server() {
  if (impl_ && !impl_->io_threads.empty()) stop(std::chrono::milliseconds(0));
}

void Server::start() {
  auto& s = *impl_;
  beast::error_code ec;
  auto address = asio::ip::make_address(s.options.address, ec);
  if (ec) throw std::runtime_error("listen tcp " + s.options.address + ": " + ec.message());
  tcp::endpoint endpoint{address, s.options.port};
  s.acceptor.open(endpoint.protocol(), ec);
  if (ec && address == asio::ip::address_v6::any()) {
    // No IPv6 on this host: all IPv4 interfaces instead.
    endpoint = tcp::endpoint{asio::ip::address_v4::any(), s.options.port};
    ec.clear();
    s.acceptor.open(endpoint.protocol(), ec);
  }
  if (!ec && endpoint.address().is_v6() && endpoint.address() == asio::ip::address_v6::any())
    s.acceptor.set_option(asio::ip::v6_only(false), ec);  // one socket for IPv6 and IPv4 clients
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error(fmt::format("listen tcp {}:{}: bind: {}", s.options.address, s.options.port, ec.message()));
  s.work.emplace(s.io.get_executor());
  s.accept();
  for (size_t i = 0; i < std::max<size_t>(1, s.options.io_threads); ++i) s.io_threads.emplace_back([&s] { s.io.run(); });
}

uint16_t Server::port() const { return impl_->acceptor.local_endpoint().port(); }

void Server::stop(std::chrono::milliseconds grace) {
  auto& s = *impl_;
  s.stopping = true;
  asio::post(s.io, [&s] {
    beast::error_code ec;
    s.acceptor.close(ec);
    s.accept_pause.cancel();
  });
  {
    std::unique_lock lock(s.mutex);
    s.idle.wait_for(lock, grace, [&] { return s.in_flight.load() == 0; });
  }
  s.work.reset();
  s.io.stop();
  for (auto& t : s.io_threads)
    if (t.joinable()) t.join();
  s.io_threads.clear();
  s.workers.stop();
  // A handler still running after the grace period is not waited for; the
  // process ends around it.
  if (s.in_flight.load() == 0) s.workers.join();
  std::lock_guard lock(s.mutex);
  s.stopped = true;
  s.stopped_cv.notify_all();
}

void Server::wait() {
  std::unique_lock lock(impl_->mutex);
  impl_->stopped_cv.wait(lock, [&] { return impl_->stopped; });
}

}  // namespace korvel::http
