#pragma once
// The activity log: producers put entries on a bounded queue without ever
// waiting. A worker thread takes them off in bursts and hands each burst to
// a storer thread, which writes it into mk_user_activity_log; while the
// database is away the bursts go to an on-disk spool, which a replay thread
// of its own writes back once it answers. The worker itself never waits for
// the database, so a slow write cannot fill the queue: while the storer is
// still busy with one burst the next ones go to the spool. After an outage
// new bursts go straight to the table again beside the replay, so they
// never queue behind (or overflow) the spool; each entry keeps the time it
// was made and its id, so the log reads in order and nothing is stored
// twice. A full queue drops entries rather than
// slowing a request down, but never those of signed-in users first: the
// queue keeps room for them that refused public requests (a login flood's
// 429 and 503 answers) cannot take. Every entry that never reaches the
// table is counted by its reason.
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
  // The worker's step: hands a burst to the storer, or appends it to the
  // spool when the database is away or the storer stays busy.
  void Pass(std::vector<ActivityRow>& batch);
  // Whether the database was found away less than kRetry ago (and a spool
  // takes what it cannot); spool_mutex_ held.
  bool AwayLocked() const;
  // Appends rows[from..] to the spool; spool_mutex_ held. Returns how many
  // were lost (no spool, or no room in it); the caller counts them.
  size_t SpoolLocked(const std::vector<ActivityRow>& rows, size_t from, bool& no_spool);
  void CountSpoolLosses(size_t lost, bool no_spool);
  // The storer: writes each burst handed to it.
  void Store();
  // The replay: writes back what waits in the spool, in large chunks, while
  // the storer goes on with new bursts.
  void Replay();
  void StopStoring();
  // Their steps: false when the database is away.
  bool StoreHandoff();
  bool ReplayChunk();

  const std::shared_ptr<db::PgPool> pool_;
  const size_t capacity_;
  std::atomic<std::shared_ptr<const Observer>> observer_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ActivityRow> items_;
  std::atomic<size_t> queued_{0};  // items_.size(), read by the worker without mutex_
  bool stopping_ = false;
  size_t in_flight_ = 0;  // entries the worker has taken but not yet passed on
  uint64_t queue_full_ = 0;

  // Shared by the worker and the storer; spool_mutex_ guards everything up
  // to stopping_store_. The counters after it are read by Stats.
  std::mutex spool_mutex_;
  std::condition_variable store_wake_, store_idle_, replay_wake_;
  // The burst the storer writes next (or is writing).
  std::vector<ActivityRow> handoff_;
  bool storer_busy_ = false;  // handoff_ holds a burst not yet written
  ActivitySpool spool_;
  std::chrono::steady_clock::time_point next_attempt_{};  // while the database is away
  uint64_t replayed_ = 0;  // rows written from the spool since it last emptied
  bool stopping_store_ = false;
  std::atomic<uint64_t> spool_full_{0}, insert_failed_{0}, spool_bytes_{0};
  // One line per second at most for failures that repeat per entry.
  logging::ThrottledLine refused_log_, unavailable_log_, lost_log_;

  std::thread worker_, storer_, replayer_;  // last: started once everything above is ready
};

// A stable UUID-shaped text for an integer user id ("" for id <= 0).
std::string IntUserIDToUUID(int64_t id);

// What the worker does with the entries it takes at once, without the
// spool: one COPY for all of them, or, when the database refuses it for
// their data, one statement each so that only a refused entry is lost (its
// error is logged). Returns how many were lost. Exposed for tests.
size_t InsertEntries(db::PgPool& pool, const std::vector<ActivityLog>& entries);


}  // namespace korvel::auditlog
