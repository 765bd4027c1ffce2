#pragma once
#include "http/message.h"

namespace korvel::http {

// Adds the CORS headers to every answer and answers every preflight (any
// OPTIONS request) itself with 200. The allowed origin is APP_FRONTEND_URL,
// read once here, or the local development front-end when it is empty.
Middleware enableCORS(std::string origin = "http://localhost:9000");

}  // namespace korvel::http
