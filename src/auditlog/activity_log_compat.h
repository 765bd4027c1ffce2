#pragma once
// The free calls of the activity log still made by the permission
// administration (src/authz) and its tests, which do not yet take the
// writer from AppDeps. They reach the one writer registered here; this
// header and its registration go once those calls use deps.activity.
#include "auditlog/activity_log.h"

namespace korvel::auditlog {

// The writer the calls below reach (nullptr: they reach none).
void RegisterCompatWriter(std::shared_ptr<ActivityWriter> writer);

void Enqueue(const http::RequestContext& ctx, ActivityLog entry);
void SetObserverForTests(ActivityWriter::Observer observer);

}  // namespace korvel::auditlog
