#pragma once
// The activity log: producers put entries on a bounded queue without ever
// waiting; one background worker inserts them into mk_user_activity_log.
// A full queue drops entries rather than slowing a request down.
#include "http/message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::auditlog {

using TimePoint = std::chrono::system_clock::time_point;

struct ActivityLog {
  std::string UserID;  // IntUserIDToUUID text of the user concerned, or empty
  int64_t DfUsrID = 0;
  std::string Username;
  std::string RoleCode;
  std::string ActionType;
  std::string ActionCategory;
  std::string ActionTarget;
  std::string Description;
  std::string IpAddress;
  std::string UserAgent;
  std::string SessionID;
  std::optional<TimePoint> RequestStartedAt;
  std::optional<TimePoint> RequestFinishedAt;
  int64_t DurationMs = 0;
  int HttpStatus = 0;
  bool IsSuccess = false;
  std::string ErrorMessage;
  int64_t TargetDfUsrID = 0;
  std::string TargetUsername;
  // Change images as serialised JSON; nullopt is stored as NULL.
  std::optional<std::string> ChangeBefore;
  std::optional<std::string> ChangeAfter;
};

// For monitoring: entries waiting in the queue, and entries dropped since
// start because it was full.
struct QueueStats {
  size_t depth = 0;
  uint64_t dropped = 0;
};

// The application's one writer of the activity log, held in AppDeps. Its
// worker thread lives as long as the object: started by the constructor,
// joined by Shutdown or the destructor.
class ActivityWriter {
 public:
  using Observer = std::function<void(const ActivityLog&)>;

  // Starts the worker over pool with a queue of the given capacity. Without
  // a pool (tests that have no database) nothing is queued or written:
  // entries only reach the observer.
  ActivityWriter(std::shared_ptr<db::PgPool> pool, size_t capacity);
  // Stops taking entries, writes what is queued and joins the worker.
  ~ActivityWriter();
  ActivityWriter(const ActivityWriter&) = delete;
  ActivityWriter& operator=(const ActivityWriter&) = delete;

  // Puts the entry on the queue when there is room; never waits. Its texts
  // are made storable first: invalid UTF-8 and NUL bytes become U+FFFD.
  void Enqueue(const http::RequestContext& ctx, ActivityLog entry);
  void Write(ActivityLog entry);

  void ForcePasswordChangeStarted(const http::RequestContext& ctx, int64_t target_user_id, std::string reason);
  void ForcePasswordChangeCompleted(const http::RequestContext& ctx, int64_t user_id, std::string source);

  QueueStats Stats() const;

  // Orderly stop: refuses new entries, lets the worker write what is queued
  // and waits for it at most `limit`. Returns the number of entries left
  // unwritten (0 when everything was stored).
  size_t Shutdown(std::chrono::milliseconds limit);

  // Tests observe every entry handed to Write (before the queue decides);
  // nullptr stops observing.
  void SetObserverForTests(Observer observer);

 private:
  void Work();

  const std::shared_ptr<db::PgPool> pool_;
  const size_t capacity_;
  std::atomic<std::shared_ptr<const Observer>> observer_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ActivityLog> items_;
  bool stopping_ = false;
  size_t in_flight_ = 0;  // entries the worker has taken but not yet written
  uint64_t dropped_ = 0;  // refused because the queue was full or stopping

  std::thread worker_;  // last: started once everything above is ready
};

// A stable UUID-shaped text for an integer user id ("" for id <= 0).
std::string IntUserIDToUUID(int64_t id);

// What the worker does with the entries it takes at once: one statement
// for all of them, or, when that fails, one statement each so that only a
// failing entry is lost (its error is logged). Exposed for tests.
void InsertEntries(db::PgPool& pool, const std::vector<ActivityLog>& entries);

// Timestamp text for a timestamptz parameter, in UTC with microseconds.
std::string format_timestamptz(TimePoint t);

}  // namespace korvel::auditlog
