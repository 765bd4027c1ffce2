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
// Rows written from the spool per statement. The replay has a thread of its
// own, so new entries never wait for it; the chunk only bounds what one
// statement carries and what a failed one repeats.
constexpr size_t kReplayChunk = 2000;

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
  replayer_ = std::thread([this] { Replay(); });
}

ActivityWriter::~ActivityWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
  StopReplay();
}

void ActivityWriter::StopReplay() {
  {
    std::lock_guard lock(spool_mutex_);
    stopping_replay_ = true;
  }
  replay_wake_.notify_all();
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
      in_flight_ = batch.size();
    }
    for (const auto& row : batch) LogInsert(row);
    Deliver(batch);
    batch.clear();
    {
      std::lock_guard lock(mutex_);
      in_flight_ = 0;
    }
    changed_.notify_all();
  }
}

void ActivityWriter::Replay() {
  while (true) {
    {
      std::unique_lock lock(spool_mutex_);
      auto due = [&] { return stopping_replay_ || (spool_.pending() && std::chrono::steady_clock::now() >= next_replay_); };
      while (!due()) {
        if (spool_.pending()) replay_wake_.wait_until(lock, next_replay_);
        else replay_wake_.wait(lock);
      }
      if (stopping_replay_) return;
    }
    if (!ReplayChunk()) {
      std::lock_guard lock(spool_mutex_);
      next_replay_ = std::chrono::steady_clock::now() + kRetry;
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

void ActivityWriter::Deliver(std::vector<ActivityRow>& batch) {
  if (batch.empty()) return;
  // Entries already waiting on disk go first, so new ones queue behind them.
  if (SpoolPending()) return ToSpool(batch, 0);
  auto out = StoreRows(*pool_, batch, StoreVia::copy,
                       [&](const std::string& error) { refused_log_.log("❌ auditlog insert error: " + error); });
  insert_failed_ += out.refused;
  if (!out.unavailable) return;
  unavailable_log_.log("❌ auditlog database unavailable, entries wait in the spool: " + out.error);
  {
    std::lock_guard lock(spool_mutex_);
    next_replay_ = std::chrono::steady_clock::now() + kRetry;
  }
  ToSpool(batch, out.handled);
}

bool ActivityWriter::SpoolPending() {
  std::lock_guard lock(spool_mutex_);
  return spool_.pending();
}

void ActivityWriter::ToSpool(const std::vector<ActivityRow>& rows, size_t from) {
  size_t lost = 0;
  uint64_t size = 0;
  {
    std::lock_guard lock(spool_mutex_);
    if (!spool_.enabled()) {
      // Nowhere to keep them: they are lost, as the database refused them.
      insert_failed_ += rows.size() - from;
      return;
    }
    lost = spool_.Append(rows, from);
    size = spool_.size();
    spool_bytes_ = size;
  }
  replay_wake_.notify_all();
  if (lost == 0) return;
  spool_full_ += lost;
  lost_log_.log(fmt::format("❌ auditlog spool full ({} bytes): {} entries lost", size, lost));
}

bool ActivityWriter::ReplayChunk() {
  ActivitySpool::Chunk chunk;
  {
    std::lock_guard lock(spool_mutex_);
    chunk = spool_.Read(kReplayChunk);
  }
  if (chunk.unreadable > 0) {
    insert_failed_ += chunk.unreadable;
    refused_log_.log(fmt::format("❌ auditlog spool: {} unreadable lines skipped", chunk.unreadable));
  }
  // The database is written without holding the spool, so the worker keeps
  // appending new entries behind the chunk meanwhile.
  auto out = StoreRows(*pool_, chunk.rows, StoreVia::statement,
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
  std::unique_lock lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
  changed_.wait_for(lock, limit, [&] { return items_.empty() && in_flight_ == 0; });
  size_t left = items_.size() + in_flight_;
  lock.unlock();
  // Drained: the worker is returning, so the join is immediate. Otherwise
  // it is still writing and the stop must not wait past its limit; the
  // destructor joins it.
  if (left == 0 && worker_.joinable()) worker_.join();
  return left;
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
