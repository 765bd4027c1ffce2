// The Graph stand-in as a program of its own (scripts/run.sh starts it):
//   GRAPH_STANDIN_ADDR       listen address, 127.0.0.1:18185 by default
//   GRAPH_STANDIN_MAIL_DIR   folder for the accepted messages (one JSON file each)
//   AZURE_TENANT_ID, AZURE_CLIENT_ID, AZURE_CLIENT_SECRET  the credentials it accepts
//   GRAPH_STANDIN_TOKEN_SECONDS  lifetime of its tokens (3599)
#include "graph_standin.h"

#include "base/env_files.h"
#include "base/log.h"
#include "http/server.h"

#include <csignal>

using namespace korvel;

int main() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  standin::GraphStandinOptions options;
  options.tenant_id = base::env("AZURE_TENANT_ID");
  options.client_id = base::env("AZURE_CLIENT_ID");
  options.client_secret = base::env("AZURE_CLIENT_SECRET");
  options.mail_dir = base::env("GRAPH_STANDIN_MAIL_DIR");
  options.token_lifetime = std::chrono::seconds(base::env_positive("GRAPH_STANDIN_TOKEN_SECONDS", 3599));
  if (options.client_id.empty() || options.client_secret.empty()) {
    logging::line("❌ graph stand-in: AZURE_CLIENT_ID and AZURE_CLIENT_SECRET must be set");
    logging::flush();
    return 1;
  }

  std::string addr = base::env("GRAPH_STANDIN_ADDR");
  if (addr.empty()) addr = "127.0.0.1:18185";
  auto colon = addr.rfind(':');
  http::ServerOptions server_options;
  server_options.address = addr.substr(0, colon);
  server_options.port = static_cast<uint16_t>(std::stoi(addr.substr(colon + 1)));
  server_options.worker_threads = 4;

  standin::GraphStandin standin(options);
  http::Server server(server_options, [&standin](http::Request& req, http::Response& res) { standin.serve(req, res); });
  try {
    server.start();
  } catch (const std::exception& e) {
    logging::logf("❌ graph stand-in: {}", e.what());
    logging::flush();
    return 1;
  }
  logging::logf("✉️ Graph stand-in listening on http://{} (mail folder: {})", addr,
                options.mail_dir.empty() ? "none" : options.mail_dir);
  int sig = 0;
  sigwait(&stop, &sig);
  server.stop(std::chrono::seconds(1));
  logging::flush();
  return 0;
}
