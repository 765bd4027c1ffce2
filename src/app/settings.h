#pragma once
// Settings of the HTTP server that the environment may change. Their
// defaults are generous; they exist to protect the service from clients
// that send too much or too slowly.
#include "http/server.h"

namespace korvel::app {

// LISTEN_ADDR (":8080"), HTTP_MAX_BODY_BYTES (32 MiB),
// HTTP_READ_TIMEOUT_SECONDS (60), HTTP_WRITE_TIMEOUT_SECONDS (120),
// HTTP_WORKER_THREADS (32), HTTP_MAX_CONNECTIONS (4096). Throws std::runtime_error on a malformed LISTEN_ADDR.
http::ServerOptions server_options_from_env();

// SHUTDOWN_GRACE_SECONDS (5): how long an orderly stop waits for running
// requests, and again for the activity log to be written.
long shutdown_grace_seconds();

}  // namespace korvel::app
