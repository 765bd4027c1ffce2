/*
 * Wraps a handler so that the CORS headers are set on the response before it runs. An OPTIONS
 * request is answered here with an empty body and never reaches the wrapped handler, so its own
 * OPTIONS logic would not run.
 */
#include "http/cors.h"

#include "base/log.h"

namespace korvel::http {

Middleware enableCORS(std::string origin) {
  logging::logf("🌍 CORS Origin: {}", origin);
  return [origin](Handler next) -> Handler {
    return [origin, next = std::move(next)](Request& req, Response& res) {
      res.headers.set("Access-Control-Allow-Origin", origin);
      res.headers.set("Access-Control-Allow-Credentials", "true");
      res.headers.set("Access-Control-Allow-Headers", "Content-Type, Authorization");
      res.headers.set("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
      if (req.method == "OPTIONS") {
        res.status = 200;
        res.body.clear();
        return;
      }
      next(req, res);
    };
  };
}

}  // namespace korvel::http
