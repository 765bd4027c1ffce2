#include "http/failure_guard.h"

#include "base/log.h"
#include "http/failures.h"
#include "http/reply.h"

#include <boost/stacktrace.hpp>

#include <sstream>

namespace korvel::http {

Handler FailureGuard(Handler next) {
  return [next = std::move(next)](Request& req, Response& res) {
    std::string what;
    try {
      next(req, res);
      return;
    } catch (const ErrorReply& reply) {
      res.body.clear();
      reply.write(res);
      return;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = "unknown failure";
    }
    logging::logf("🔥 PANIC {} {}\n{}", req.method, req.path, what);
    std::ostringstream stack;
    stack << boost::stacktrace::stacktrace();
    logging::line(stack.str());
    // Whatever the handler had prepared is discarded.
    res.body.clear();
    write_error(res, 500, "internal server error");
  };
}

}  // namespace korvel::http
