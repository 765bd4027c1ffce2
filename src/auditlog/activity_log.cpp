#include "auditlog/activity_log.h"

#include "auditlog/activity_rows.h"
#include "auditlog/activity_store.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"

#include <openssl/evp.h>

#include <chrono>

namespace korvel::auditlog {
namespace {

// How long the writer lets entries gather before it writes them.
constexpr std::chrono::milliseconds kGather{5};
// While the database is away, how often the writer tries it again.
constexpr std::chrono::seconds kRetry{1};
// Rows written from the spool per transaction. The replay has a thread of
// its own, so new entries never wait for it; a large chunk makes it drain
// far faster than requests fill it (one COPY of 20,000 rows takes well under
// a second), and bounds what it holds (some 10 MB) and what a failed one
// repeats.
constexpr size_t kReplayChunk = 20000;
// How long a burst waits for the storer to finish the previous one before
// it goes to the spool instead (sooner when the queue fills meanwhile).
// Writes normally take a few milliseconds; one this slow means the
// database is busy or away.
constexpr std::chrono::milliseconds kSpillAfter{250};

// Who an entry is for decides how much of the queue it may fill. Refused
// public requests (429 and 503 to a login flood) are the first to go; other
// public requests next; entries of signed-in users, and of the users an
// entry concerns, may use all of it.
size_t room_for(const ActivityLog& e, size_t capacity) {
  bool for_a_user = e.DfUsrID > 0 || !e.UserID.empty();
  if (for_a_user) return capacity;
  if (e.HttpStatus == 429 || e.HttpStatus == 503) return capacity / 2;
  return capacity * 3 / 4;
}

}  // namespace

std::string format_timestamptz(TimePoint t) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(us / 1000000);
  long frac = static_cast<long>(us % 1000000);
  if (frac < 0) {
    frac += 1000000;
    --secs;
  }
  std::tm utc{};
  gmtime_r(&secs, &utc);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &utc);
  return fmt::format("{}.{:06d}+00", buf, frac);
}

size_t InsertEntries(db::PgPool& pool, const std::vector<ActivityLog>& entries) {
  std::vector<ActivityRow> rows;
  rows.reserve(entries.size());
  auto now = std::chrono::system_clock::now();
  for (const auto& e : entries) {
    rows.push_back(ToRow(e, now));
    LogInsert(rows.back());
  }
  auto out = StoreRows(pool, rows, StoreVia::copy, [](const std::string& error) {
    logging::line("❌ auditlog insert error: " + error);
  });
  if (out.unavailable) logging::line("❌ auditlog insert error: " + out.error);
  return out.refused + (rows.size() - out.handled);
}

namespace {

// PostgreSQL refuses text that is not UTF-8 and cannot hold a NUL byte; an
// entry carrying either would be lost at insert time, so a client could
// keep its own requests out of the log with one bad byte in a header or a
// path. Such bytes become U+FFFD before the entry is queued.
void make_storable(std::string& s) {
  bool clean = true;
  for (char c : s)
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) {
      clean = false;
      break;
    }
  if (clean) return;
  s = text::valid_utf8(s);
  for (size_t at = s.find('\0'); at != std::string::npos; at = s.find('\0', at + 3)) s.replace(at, 1, "\uFFFD");
}

void make_storable(ActivityLog& e) {
  for (std::string* s : {&e.UserID, &e.Username, &e.RoleCode, &e.ActionType, &e.ActionCategory, &e.ActionTarget,
                         &e.Description, &e.IpAddress, &e.UserAgent, &e.SessionID, &e.ErrorMessage,
                         &e.TargetUsername})
    make_storable(*s);
  if (e.ChangeBefore) make_storable(*e.ChangeBefore);
  if (e.ChangeAfter) make_storable(*e.ChangeAfter);
}

}  // namespace

ActivityWriter::ActivityWriter(std::shared_ptr<db::PgPool> pool, size_t capacity, SpoolOptions spool)
    : pool_(std::move(pool)), capacity_(capacity), spool_(pool_ ? std::move(spool) : SpoolOptions{}) {
  spool_bytes_ = spool_.size();
  if (!pool_) return;
  logging::logf("🟢 auditlog Init called, buffer: {}", capacity_);
  worker_ = std::thread([this] { Work(); });
  storer_ = std::thread([this] { Store(); });
  replayer_ = std::thread([this] { Replay(); });
}

ActivityWriter::~ActivityWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  StopStoring();
}

void ActivityWriter::StopStoring() {
  {
    std::lock_guard lock(spool_mutex_);
    stopping_store_ = true;
  }
  store_wake_.notify_all();
  replay_wake_.notify_all();
  if (storer_.joinable()) storer_.join();
  if (replayer_.joinable()) replayer_.join();
}

void ActivityWriter::Work() {
  logging::line("🟢 auditlog worker STARTED");
  std::vector<ActivityRow> batch;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !items_.empty() || stopping_; });
      if (items_.empty() && stopping_) return;  // stopping and drained; the spool stays on disk
      // Entries arrive one per request: a short wait gathers those of
      // the requests running meanwhile into the same burst, instead of a
      // wake-up and a statement per request.
      if (!stopping_) changed_.wait_for(lock, kGather, [&] { return stopping_; });
      // Everything queued goes into one burst: a large burst costs little
      // more than a small one, so however long the previous one waited for
      // the database, the next one empties the queue again.
      while (!items_.empty()) {
        batch.push_back(std::move(items_.front()));
        items_.pop_front();
      }
      queued_ = 0;
      in_flight_ = batch.size();
    }
    for (const auto& row : batch) LogInsert(row);
    Pass(batch);
    batch.clear();
    {
      std::lock_guard lock(mutex_);
      in_flight_ = 0;
    }
    changed_.notify_all();
  }
}

bool ActivityWriter::AwayLocked() const {
  return spool_.enabled() && std::chrono::steady_clock::now() < next_attempt_;
}

void ActivityWriter::Pass(std::vector<ActivityRow>& batch) {
  if (batch.empty()) return;
  size_t lost = 0;
  bool no_spool = false;
  {
    std::unique_lock lock(spool_mutex_);
    // While the storer writes the previous burst, this one waits for it as
    // long as the queue fills slowly. A write that takes longer (a
    // database busy with other work) sends it to the spool instead, so the
    // queue never fills behind a slow statement; so does a database found
    // away, without trying it for every burst. Without a spool there is
    // nowhere else to go: it waits, and the queue sheds.
    auto waited = std::chrono::steady_clock::now();
    while (storer_busy_ && !AwayLocked()) {
      if (spool_.enabled() && (queued_ >= capacity_ / 4 || std::chrono::steady_clock::now() - waited >= kSpillAfter))
        break;
      store_idle_.wait_for(lock, kGather);
    }
    if (!storer_busy_ && !AwayLocked()) {
      handoff_ = std::move(batch);
      storer_busy_ = true;
    } else {
      lost = SpoolLocked(batch, 0, no_spool);
      if (lost > 0 && !no_spool) {
        // The spool is full: what did not fit is tried on the database
        // rather than given up, since it may be back before the next
        // attempt is due. Still away, it is lost there and counted.
        batch.erase(batch.begin(), batch.end() - static_cast<std::ptrdiff_t>(lost));
        store_idle_.wait(lock, [&] { return !storer_busy_; });
        handoff_ = std::move(batch);
        storer_busy_ = true;
        lost = 0;
      }
    }
  }
  store_wake_.notify_all();
  CountSpoolLosses(lost, no_spool);
}

size_t ActivityWriter::SpoolLocked(const std::vector<ActivityRow>& rows, size_t from, bool& no_spool) {
  no_spool = !spool_.enabled();
  if (no_spool) return rows.size() - from;
  size_t lost = spool_.Append(rows, from);
  spool_bytes_ = spool_.size();
  replay_wake_.notify_all();
  return lost;
}

void ActivityWriter::CountSpoolLosses(size_t lost, bool no_spool) {
  if (lost == 0) return;
  if (no_spool) {
    // Nowhere to keep them: they are lost, as the database refused them.
    insert_failed_ += lost;
    return;
  }
  spool_full_ += lost;
  lost_log_.log(fmt::format("❌ auditlog spool full ({} bytes): {} entries lost", spool_bytes_.load(), lost));
}

void ActivityWriter::Store() {
  while (true) {
    {
      std::unique_lock lock(spool_mutex_);
      store_wake_.wait(lock, [&] { return storer_busy_ || stopping_store_; });
      if (!storer_busy_) return;  // stopping, with nothing handed over
      if (stopping_store_ && AwayLocked()) {
        // The last burst, and the database away: kept on disk for the next
        // start, or lost and counted.
        bool no_spool = false;
        size_t lost = SpoolLocked(handoff_, 0, no_spool);
        handoff_.clear();
        storer_busy_ = false;
        lock.unlock();
        store_idle_.notify_all();
        CountSpoolLosses(lost, no_spool);
        return;
      }
    }
    // When stopping, the last burst handed over is still written.
    StoreHandoff();
  }
}

void ActivityWriter::Replay() {
  while (true) {
    {
      std::unique_lock lock(spool_mutex_);
      auto reachable = [&] { return std::chrono::steady_clock::now() >= next_attempt_; };
      while (!stopping_store_ && !(spool_.pending() && reachable())) {
        if (spool_.pending()) replay_wake_.wait_until(lock, next_attempt_);
        else replay_wake_.wait(lock);
      }
      // The spool stays on disk for the next start.
      if (stopping_store_) return;
    }
    if (!ReplayChunk()) {
      std::lock_guard lock(spool_mutex_);
      next_attempt_ = std::chrono::steady_clock::now() + kRetry;
      continue;
    }
    bool emptied = false;
    {
      std::lock_guard lock(spool_mutex_);
      emptied = !spool_.pending();
    }
    if (emptied) {
      refused_log_.flush();
      unavailable_log_.flush();
      lost_log_.flush();
    }
  }
}

bool ActivityWriter::StoreHandoff() {
  // The burst stays in handoff_ while it is written: the worker reads only
  // storer_busy_, and nothing else touches it.
  auto out = StoreRows(*pool_, handoff_, StoreVia::copy,
                       [&](const std::string& error) { refused_log_.log("❌ auditlog insert error: " + error); });
  insert_failed_ += out.refused;
  size_t lost = 0;
  bool no_spool = false;
  {
    std::lock_guard lock(spool_mutex_);
    if (out.unavailable) {
      // Behind whatever waits in the spool already: the order in which
      // entries reach the table does not matter, each carries its time.
      lost = SpoolLocked(handoff_, out.handled, no_spool);
      next_attempt_ = std::chrono::steady_clock::now() + kRetry;
    }
    handoff_.clear();
    storer_busy_ = false;
  }
  store_idle_.notify_all();
  CountSpoolLosses(lost, no_spool);
  if (!out.unavailable) return true;
  unavailable_log_.log("❌ auditlog database unavailable, entries wait in the spool: " + out.error);
  return false;
}

bool ActivityWriter::ReplayChunk() {
  uint64_t from = 0, until = 0;
  {
    std::lock_guard lock(spool_mutex_);
    from = spool_.position();
    until = spool_.size();
  }
  // Read and parsed without the lock: the worker appends bursts meanwhile
  // instead of waiting for 20,000 records to be read.
  ActivitySpool::Chunk chunk = spool_.Read(kReplayChunk, from, until);
  if (chunk.unreadable > 0) {
    insert_failed_ += chunk.unreadable;
    refused_log_.log(fmt::format("❌ auditlog spool: {} unreadable lines skipped", chunk.unreadable));
  }
  // The database is written without holding the spool, so the worker keeps
  // appending new entries behind the chunk meanwhile.
  auto out = StoreRows(*pool_, chunk.rows, StoreVia::copy_skipping_stored,
                       [&](const std::string& error) { refused_log_.log("❌ auditlog insert error: " + error); });
  insert_failed_ += out.refused;
  if (out.unavailable) {
    // Rows of the chunk already stored are skipped when it is read again.
    unavailable_log_.log("❌ auditlog database unavailable, entries wait in the spool: " + out.error);
    return false;
  }
  std::lock_guard lock(spool_mutex_);
  spool_.Done(chunk.end);
  spool_bytes_ = spool_.size();
  replayed_ += out.handled - out.refused;
  if (!spool_.pending()) {
    logging::logf("✅ auditlog spool written: {} entries", replayed_);
    replayed_ = 0;
  }
  return true;
}

void ActivityWriter::SetObserverForTests(Observer observer) {
  observer_.store(observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr);
}

void ActivityWriter::Write(ActivityLog entry) {
  make_storable(entry);
  if (auto observer = observer_.load()) (*observer)(entry);
  if (!pool_) return;
  size_t room = room_for(entry, capacity_);
  auto refused = [&] {  // mutex_ held; dropped, never waits
    if (!stopping_ && items_.size() < room) return false;
    ++queue_full_;
    return true;
  };
  // A flood's entries are mostly shed: find that out before building the
  // row (its id and times), and make sure again once it is built.
  {
    std::lock_guard lock(mutex_);
    if (refused()) return;
  }
  ActivityRow row = ToRow(entry, std::chrono::system_clock::now());
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (refused()) return;
    wake = items_.empty();  // the worker sleeps only on an empty queue
    items_.push_back(std::move(row));
    queued_ = items_.size();
  }
  if (wake) changed_.notify_all();
}

void ActivityWriter::Enqueue(const http::RequestContext&, ActivityLog entry) { Write(std::move(entry)); }

void ActivityWriter::ForcePasswordChangeStarted(const http::RequestContext&, int64_t target_user_id,
                                                std::string reason) {
  ActivityLog e;
  e.UserID = IntUserIDToUUID(target_user_id);
  e.ActionType = "force_password_change_started";
  e.ActionCategory = "auth";
  e.Description = "kullanıcı için zorunlu parola değişimi başlatıldı";
  e.IsSuccess = true;
  e.ErrorMessage = std::move(reason);
  Write(std::move(e));
}

void ActivityWriter::ForcePasswordChangeCompleted(const http::RequestContext&, int64_t user_id, std::string source) {
  ActivityLog e;
  e.UserID = IntUserIDToUUID(user_id);
  e.ActionType = "force_password_change_completed";
  e.ActionCategory = "auth";
  e.Description = "kullanıcı parolasını başarıyla güncelledi";
  e.IsSuccess = true;
  e.ErrorMessage = std::move(source);
  Write(std::move(e));
}

QueueStats ActivityWriter::Stats() const {
  QueueStats stats;
  {
    std::lock_guard lock(mutex_);
    stats.depth = items_.size();
    stats.queue_full = queue_full_;
  }
  stats.spool_full = spool_full_;
  stats.insert_failed = insert_failed_;
  stats.dropped = stats.queue_full + stats.spool_full + stats.insert_failed;
  stats.spool_bytes = spool_bytes_;
  return stats;
}

size_t ActivityWriter::Shutdown(std::chrono::milliseconds limit) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  // The queue empties through two threads and two locks: look every few
  // milliseconds rather than wire a wake-up through both.
  auto end = std::chrono::steady_clock::now() + limit;
  auto left = [&] {
    size_t n = 0;
    {
      std::lock_guard lock(mutex_);
      n = items_.size() + in_flight_;
    }
    std::lock_guard lock(spool_mutex_);
    return n + (storer_busy_ ? handoff_.size() : 0);
  };
  size_t remaining = left();
  while (remaining > 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    remaining = left();
  }
  // Drained: the worker is returning, so the join is immediate. Otherwise
  // it is still writing and the stop must not wait past its limit; the
  // destructor joins it.
  if (remaining == 0 && worker_.joinable()) worker_.join();
  return remaining;
}

std::string IntUserIDToUUID(int64_t id) {
  if (id <= 0) return {};
  std::string input = "korvel-user-" + std::to_string(id);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(input.data(), input.size(), digest, &len, EVP_md5(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0xF]);
  }
  return out;
}

}  // namespace korvel::auditlog
