#pragma once
// The HTTP server: asynchronous connections with keep-alive on a small
// I/O thread set; every request's handler runs on a bounded worker pool so
// that a slow database call never stalls other connections.
#include "http/message.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace korvel::http {

struct ServerOptions {
  std::string address = "::";  // all interfaces, IPv6 and IPv4
  uint16_t port = 8080;
  size_t worker_threads = 32;
  size_t io_threads = 1;
  uint64_t max_body_bytes = 32ull * 1024 * 1024;
  // How long a client may take to send one request (also the idle time a
  // kept-alive connection may wait for its next request).
  std::chrono::seconds read_timeout{60};
  std::chrono::seconds write_timeout{120};
  // Open connections at most; further clients wait in the listen backlog
  // until one closes.
  size_t max_connections = 4096;
};

// Raises the soft limit of open files to the hard limit, so that the
// connection cap rather than the operating system's default of 1024 limits
// how many clients are served. Returns the soft limit in force afterwards.
uint64_t raise_open_file_limit();

class Server {
 public:
  Server(ServerOptions options, Handler handler);
  ~Server();

  // Binds and starts listening; throws std::runtime_error when the address
  // cannot be bound.
  void start();
  // The bound port (useful with port 0 in tests).
  uint16_t port() const;
  // Stops accepting, waits up to grace for running requests, then closes
  // every connection and stops the threads.
  void stop(std::chrono::milliseconds grace);
  // Blocks until stop() has finished.
  void wait();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::http
