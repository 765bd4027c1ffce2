#pragma once
// Endpoints for operators and tools, outside /api/ so that the route table
// and its rules stay as they are, answered before the bearer check and the
// request logger (no token, no activity entry):
//   GET /healthz       200 "ok" while the process serves
//   GET /readyz        200 when both database pools answer a ping within
//                      2 s, else 503 naming the one that did not
//   GET /metrics       Prometheus text format; loopback clients only, or
//                      with "Authorization: Bearer <METRICS_TOKEN>" when
//                      that setting is given
//   GET /openapi.json  the API description shipped with the service
//   GET /docs[/...]    its interactive page (app/api_docs.h)
// The last two answer 404 when DOCS_ENABLED is off.
#include "deps/app_deps.h"
#include "http/message.h"

#include <chrono>
#include <string>

namespace korvel::app {

http::Handler OpsEndpoints(const AppDeps& deps, http::Handler next);

// Counts every request and times it by the matched route template (or
// "unmatched"), method and status. Wraps the router, inside the logger.
http::Handler RequestMetrics(http::Handler next);

// Registers the series read at each scrape: activity-log queue, database
// pools, password lane and login limits, the build and the process.
void RegisterServiceMetrics(const AppDeps& deps);

// Runs ping on a thread of its own and waits at most limit; a ping that
// does not return in time is reported as timed out and left to finish.
// Returns "" on success, else the reason.
std::string PingWithin(std::function<void()> ping, std::chrono::milliseconds limit);

// True for 127.0.0.0/8, ::1 and IPv4-mapped loopback.
bool IsLoopbackHost(const std::string& host);

}  // namespace korvel::app
