#pragma once
#include "http/message.h"

namespace korvel::auditlog {

// Logs every request before and after the router and puts one
// "route_access" activity entry per request on the activity-log queue.
http::Handler RequestLogger(http::Handler next);

// The entry for one finished request (exposed for tests).
struct ActivityLog;

}  // namespace korvel::auditlog
