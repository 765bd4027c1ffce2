#pragma once
// Settings of the HTTP server that the environment may change. Their
// defaults are generous; they exist to protect the service from clients
// that send too much or too slowly.
#include "base/settings.h"
#include "http/server.h"

namespace korvel::app {

// The server's options from LISTEN_ADDR (":8080"), HTTP_MAX_BODY_BYTES,
// HTTP_READ_TIMEOUT_SECONDS, HTTP_WRITE_TIMEOUT_SECONDS,
// HTTP_WORKER_THREADS and HTTP_MAX_CONNECTIONS. Throws std::runtime_error
// on a malformed LISTEN_ADDR.
http::ServerOptions server_options(const Settings& settings);

}  // namespace korvel::app
