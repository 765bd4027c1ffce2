#pragma once
#include "auditlog/activity_log.h"
#include "http/message.h"

#include <memory>

namespace korvel::auditlog {

// Logs every request before and after the router and puts one
// "route_access" activity entry per request on the activity writer's queue.
http::Handler RequestLogger(std::shared_ptr<ActivityWriter> activity, http::Handler next);

}  // namespace korvel::auditlog
