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
    // The method, path and failure may carry request bytes: escaped; the
    // stack is the service's own text over several lines.
    logging::lines(logging::escaped(fmt::format("🔥 PANIC {} {}", req.method, req.path)) + "\n" +
                   logging::escaped(what));
    std::ostringstream stack;
    stack << boost::stacktrace::stacktrace();
    logging::lines(stack.str());
    // Whatever the handler had prepared is discarded.
    res.body.clear();
    write_error(res, 500, "internal server error");
  };
}

}  // namespace korvel::http
