#include "auditlog/activity_log_compat.h"

namespace korvel::auditlog {
namespace {

// The only process-wide state of the activity log, and only for the calls
// of activity_log_compat.h; the application's own calls go through
// AppDeps::activity.
std::atomic<std::shared_ptr<ActivityWriter>> compat_writer;

}  // namespace

void RegisterCompatWriter(std::shared_ptr<ActivityWriter> writer) { compat_writer.store(std::move(writer)); }

void Enqueue(const http::RequestContext& ctx, ActivityLog entry) {
  if (auto writer = compat_writer.load()) writer->Enqueue(ctx, std::move(entry));
}

void SetObserverForTests(ActivityWriter::Observer observer) {
  if (auto writer = compat_writer.load()) writer->SetObserverForTests(std::move(observer));
}

}  // namespace korvel::auditlog
