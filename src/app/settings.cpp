#include "app/settings.h"

#include "base/env_files.h"

#include <stdexcept>

namespace korvel::app {

http::ServerOptions server_options_from_env() {
  http::ServerOptions o;
  std::string listen = base::env("LISTEN_ADDR");
  if (!listen.empty()) {
    auto colon = listen.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("LISTEN_ADDR must be host:port or :port");
    std::string host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    o.address = host.empty() ? "::" : host;
    try {
      int port = std::stoi(listen.substr(colon + 1));
      if (port < 0 || port > 65535) throw std::out_of_range("port");
      o.port = static_cast<uint16_t>(port);
    } catch (const std::exception&) {
      throw std::runtime_error("LISTEN_ADDR has no valid port");
    }
  }
  o.max_body_bytes = static_cast<uint64_t>(base::env_positive("HTTP_MAX_BODY_BYTES", 32l * 1024 * 1024));
  o.read_timeout = std::chrono::seconds(base::env_positive("HTTP_READ_TIMEOUT_SECONDS", 60));
  o.write_timeout = std::chrono::seconds(base::env_positive("HTTP_WRITE_TIMEOUT_SECONDS", 120));
  o.worker_threads = static_cast<size_t>(base::env_positive("HTTP_WORKER_THREADS", 32));
  o.max_connections = static_cast<size_t>(base::env_positive("HTTP_MAX_CONNECTIONS", 4096));
  return o;
}

long shutdown_grace_seconds() { return base::env_positive("SHUTDOWN_GRACE_SECONDS", 5); }

}  // namespace korvel::app
