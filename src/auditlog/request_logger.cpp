/*
 * Wraps a handler so that each request it completes is logged and leaves one activity entry.
 * Request facts are captured before the inner handler runs and the status afterwards; both then go
 * into the entry handed to the writer's queue. Requests without claims are recorded under the role
 * "public" with user id 0.
 */
#include "auditlog/request_logger.h"

#include "base/log.h"
#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "base/duration_text.h"
#include "base/url_text.h"
#include "http/client_address.h"
#include "http/reply.h"

namespace korvel::auditlog {

http::Handler RequestLogger(std::shared_ptr<ActivityWriter> activity, http::Handler next) {
  return [activity = std::move(activity), next = std::move(next)](http::Request& req, http::Response& res) {
    auto started = std::chrono::system_clock::now();
    // The wall clock supplies the stored timestamps, the steady clock the duration, which a clock
    // adjustment during the request would otherwise distort.
    auto steady_start = std::chrono::steady_clock::now();
    // Read before next runs, so claims attached further in do not show up in this entry.
    auto claims = auth::GetClaimsFromContext(req.ctx);
    std::string ip = http::client_ip(req);
    std::string user_agent = req.headers.get("User-Agent");
    std::string session_id = claims ? claims->SessionID : std::string();
    std::string method = req.method, path = req.path;

    // Logs just whether an Authorization header is present, keeping the token out of the log.
    logging::logf("➡️  {} {} | auth={}", method, path, !req.headers.get("Authorization").empty());
    next(req, res);
    auto finished = std::chrono::system_clock::now();
    auto elapsed = std::chrono::steady_clock::now() - steady_start;
    int status = res.effective_status();
    logging::logf("⬅️  {} {} | status={} | {}", method, path, status, text::duration_text(elapsed));

    ActivityLog e;
    e.DfUsrID = claims ? claims->ID : 0;
    e.Username = claims ? claims->Username : std::string();
    e.RoleCode = claims ? claims->RoleCode : std::string("public");
    e.ActionType = "route_access";
    e.ActionCategory = "nav";
    e.ActionTarget = path;
    e.Description = method + " " + path;
    e.IpAddress = ip;
    e.UserAgent = user_agent;
    e.SessionID = session_id;
    e.RequestStartedAt = started;
    e.RequestFinishedAt = finished;
    e.DurationMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    e.HttpStatus = status;
    // Redirects count as success: 302 gives true, 404 gives false plus its reason phrase as the
    // error message.
    e.IsSuccess = status < 400;
    if (status >= 400) e.ErrorMessage = std::string(http::reason_phrase(status));
    activity->Enqueue(req.ctx, std::move(e));

    // Per-request chatter: only at the debug level.
    if (claims) logging::debugf("✅ LOGGER CLAIMS user={} role={} id={}", claims->Username, claims->RoleCode, claims->ID);
    else logging::debug("⚠️ LOGGER: claims is NIL");
  };
}

}  // namespace korvel::auditlog
