#pragma once
// GET /api/activity-logs: the activity entries as JSON, streamed while they
// are read, so that an answer of any size is never held whole.
#include "deps/app_deps.h"
#include "http/message.h"

namespace korvel::auditlog {

void AdminActivityLogsHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::auditlog
