#pragma once
// The activity log: producers put entries on a bounded queue without ever
// waiting; one background worker writes them into mk_user_activity_log in
// bursts. A full queue drops entries rather than slowing a request down,
// but never those of signed-in users first: the queue keeps room for them
// that refused public requests (a login flood's 429 and 503 answers) cannot
// take. While the database cannot take entries they wait in an on-disk
// spool and are written, in order, once it answers again. Every entry that
// never reaches the table is counted by its reason.
#include "auditlog/activity_entry.h"
#include "auditlog/activity_spool.h"
#include "base/throttled_log.h"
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

// For monitoring: entries waiting in the queue, and entries lost since
// start, by reason.
struct QueueStats {
  size_t depth = 0;
  uint64_t dropped = 0;        // all of the three below
  uint64_t queue_full = 0;     // no room in the queue (or the writer had stopped)
  uint64_t spool_full = 0;     // the database was away and the spool at its limit
  uint64_t insert_failed = 0;  // refused by the database, or unreadable in the spool
  uint64_t spool_bytes = 0;    // size of the spool file
};

// The application's one writer of the activity log, held in AppDeps. Its
// worker thread lives as long as the object: started by the constructor,
// joined by Shutdown or the destructor.
class ActivityWriter {
 public:
  using Observer = std::function<void(const ActivityLog&)>;

  // Starts the worker over pool with a queue of the given capacity and the
  // given spool (none by default). Without a pool (tests that have no
  // database) nothing is queued or written: entries only reach the observer.
  ActivityWriter(std::shared_ptr<db::PgPool> pool, size_t capacity, SpoolOptions spool = {});
  // Stops taking entries, writes what is queued and joins the worker.
  ~ActivityWriter();
  ActivityWriter(const ActivityWriter&) = delete;
  ActivityWriter& operator=(const ActivityWriter&) = delete;

  // Puts the entry on the queue when there is room for its kind; never
  // waits. Its texts are made storable first: invalid UTF-8 and NUL bytes
  // become U+FFFD.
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
  // Writes the spool back into the table, on a thread of its own, so that
  // a slow replay after an outage never holds up the queue.
  void Replay();
  void StopReplay();
  // The worker's steps.
  void Deliver(std::vector<ActivityRow>& batch);
  void ToSpool(const std::vector<ActivityRow>& rows, size_t from);
  bool SpoolPending();
  // The replayer's step: false when the database is still away.
  bool ReplayChunk();

  const std::shared_ptr<db::PgPool> pool_;
  const size_t capacity_;
  std::atomic<std::shared_ptr<const Observer>> observer_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ActivityRow> items_;
  bool stopping_ = false;
  size_t in_flight_ = 0;  // entries the worker has taken but not yet written
  uint64_t queue_full_ = 0;

  // The spool is shared by the worker (which appends) and the replayer
  // (which reads from the front); spool_mutex_ guards it and the fields up
  // to replayed_. The counters are read by Stats.
  std::mutex spool_mutex_;
  std::condition_variable replay_wake_;
  ActivitySpool spool_;
  std::chrono::steady_clock::time_point next_replay_{};
  uint64_t replayed_ = 0;  // rows written from the spool since it last emptied
  bool stopping_replay_ = false;
  std::atomic<uint64_t> spool_full_{0}, insert_failed_{0}, spool_bytes_{0};
  // One line per second at most for failures that repeat per entry.
  logging::ThrottledLine refused_log_, unavailable_log_, lost_log_;

  std::thread worker_, replayer_;  // last: started once everything above is ready
};

// A stable UUID-shaped text for an integer user id ("" for id <= 0).
std::string IntUserIDToUUID(int64_t id);

// What the worker does with the entries it takes at once, without the
// spool: one COPY for all of them, or, when the database refuses it for
// their data, one statement each so that only a refused entry is lost (its
// error is logged). Returns how many were lost. Exposed for tests.
size_t InsertEntries(db::PgPool& pool, const std::vector<ActivityLog>& entries);


}  // namespace korvel::auditlog
