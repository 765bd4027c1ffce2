#pragma once
// The Graph stand-in served in-process on a free loopback port, and a
// mailer pointed at it, for the mail and password tests.
#include "graph_standin.h"
#include "http/server.h"
#include "mail/graph_mailer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

namespace korvel::testing {

inline constexpr const char* kStandinTenant = "test-tenant";
inline constexpr const char* kStandinClient = "test-client";
inline constexpr const char* kStandinSecret = "test-secret-value";

// The mail settings of a service process that sends through the stand-in
// at url, to be merged into its environment.
inline std::map<std::string, std::string> standin_mail_env(const std::string& url) {
  return {{"AZURE_TENANT_ID", kStandinTenant},     {"AZURE_CLIENT_ID", kStandinClient},
          {"AZURE_CLIENT_SECRET", kStandinSecret}, {"MAIL_FROM", "noreply@varnetekstil.com.tr"},
          {"AZURE_AUTHORITY_URL", url},            {"GRAPH_BASE_URL", url},
          {"FRONTEND_URL", "http://localhost:9000"}};
}

struct StandinServer {
  explicit StandinServer(std::chrono::seconds token_lifetime = std::chrono::seconds(3599))
      : standin({kStandinTenant, kStandinClient, kStandinSecret, "", token_lifetime}),
        server(options(), [this](http::Request& req, http::Response& res) { standin.serve(req, res); }) {
    server.start();
  }
  ~StandinServer() { server.stop(std::chrono::milliseconds(200)); }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(server.port()); }

  // Settings of a mailer that speaks to this stand-in.
  mail::GraphSettings settings() const {
    mail::GraphSettings s;
    s.tenant_id = kStandinTenant;
    s.client_id = kStandinClient;
    s.client_secret = kStandinSecret;
    s.from = "noreply@varnetekstil.com.tr";
    s.authority_url = url();
    s.graph_base_url = url();
    return s;
  }

  standin::GraphStandin standin;
  http::Server server;

 private:
  static http::ServerOptions options() {
    http::ServerOptions o;
    o.address = "127.0.0.1";
    o.port = 0;
    o.worker_threads = 8;
    return o;
  }
};

// A listening socket that never accepts nor answers: a peer that hangs.
struct SilentPeer {
  SilentPeer() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(fd, 16);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~SilentPeer() { close(fd); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  int fd = -1;
  int port = 0;
};

}  // namespace korvel::testing
