#include "auditlog/activity_log.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <openssl/evp.h>

#include <chrono>

namespace korvel::auditlog {
namespace {

// How long the writer lets entries gather before it inserts them.
constexpr std::chrono::milliseconds kGather{5};

// The keys of the records of sql::app::activity_insert_burst: the entries
// travel as one JSON array of objects (each value the column's text or
// null), so a burst is one statement and one round trip whatever its size,
// and the statement text never changes.
constexpr const char* kBurstKeys[] = {
    "dfusr_id",           "username",      "role_code",       "action_type",     "action_category",
    "action_target",      "description",   "ip_address",      "user_agent",      "session_id",
    "request_started_at", "request_finished_at", "duration_ms", "http_status",   "is_success",
    "error_message",      "target_dfusr_id", "target_username", "change_before", "change_after",
    "user_id"};

db::Param id_or_null(int64_t id) { return id > 0 ? db::Param::i64(id) : db::Param::null(); }
db::Param text_or_null(const std::string& s) { return s.empty() ? db::Param::null() : db::Param::str(s); }
db::Param time_or_null(const std::optional<TimePoint>& t) {
  return t ? db::Param::time(format_timestamptz(*t)) : db::Param::null();
}
std::string printable(const db::Param& p) { return p.is_null() ? "<nil>" : p.text; }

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

namespace {

// One entry's values in the order of kBurstKeys, with the NULL rules of
// the table's columns.
db::Params entry_params(const ActivityLog& e) {
  auto json_or_null = [](const std::optional<std::string>& v) { return v ? db::Param::str(*v) : db::Param::null(); };
  return {id_or_null(e.DfUsrID),
          text_or_null(e.Username),
          db::Param::str(e.RoleCode.empty() ? "public" : e.RoleCode),
          db::Param::str(e.ActionType),
          db::Param::str(e.ActionCategory),
          db::Param::str(e.ActionTarget),
          db::Param::str(e.Description),
          db::Param::str(e.IpAddress),
          db::Param::str(e.UserAgent),
          db::Param::str(e.SessionID),
          time_or_null(e.RequestStartedAt),
          time_or_null(e.RequestFinishedAt),
          e.DurationMs != 0 ? db::Param::i64(e.DurationMs) : db::Param::null(),
          e.HttpStatus != 0 ? db::Param::i64(e.HttpStatus) : db::Param::null(),
          db::Param::boolean(e.IsSuccess),
          db::Param::str(e.ErrorMessage),
          id_or_null(e.TargetDfUsrID),
          text_or_null(e.TargetUsername),
          json_or_null(e.ChangeBefore),
          json_or_null(e.ChangeAfter),
          text_or_null(e.UserID)};
}

void log_insert(const db::Params& p, const ActivityLog& e) {
  logging::logf("🧾 auditlog INSERT | actor_dfusr={} actor_user={} role={} {} {} target={}", printable(p[0]),
                printable(p[1]), p[2].text, e.ActionCategory, e.ActionTarget, printable(p[16]));
}

}  // namespace

namespace {

// The burst statement's one parameter: the records as a JSON array.
db::Param burst_of(const std::vector<db::Params>& records) {
  json::Writer burst;
  burst.begin_array();
  for (const auto& values : records) {
    burst.begin_object();
    for (size_t i = 0; i < values.size(); ++i) {
      burst.key(kBurstKeys[i]);
      if (values[i].is_null()) burst.null();
      else burst.string(values[i].text);
    }
    burst.end_object();
  }
  burst.end_array();
  return db::Param::str(std::move(burst).finish());
}

}  // namespace

void InsertEntries(db::PgPool& pool, const std::vector<ActivityLog>& entries) {
  std::vector<db::Params> all;
  all.reserve(entries.size());
  for (const auto& e : entries) {
    all.push_back(entry_params(e));
    log_insert(all.back(), e);
  }
  if (all.size() > 1) {
    try {
      pool.query(sql::app::activity_insert_burst, {burst_of(all)});
      return;
    } catch (const std::exception&) {
      // One bad entry must not take the others with it: write them one by
      // one below, where only the failing entry is lost.
    }
  }
  for (auto& values : all) {
    try {
      pool.query(sql::app::activity_insert_burst, {burst_of({std::move(values)})});
    } catch (const std::exception& e) {
      // The worker goes on with the next entry; this one is lost, and said so.
      logging::line(std::string("❌ auditlog insert error: ") + e.what());
    }
  }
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

ActivityWriter::ActivityWriter(std::shared_ptr<db::PgPool> pool, size_t capacity)
    : pool_(std::move(pool)), capacity_(capacity) {
  if (!pool_) return;
  logging::logf("🟢 auditlog Init called, buffer: {}", capacity_);
  worker_ = std::thread([this] { Work(); });
}

ActivityWriter::~ActivityWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ActivityWriter::Work() {
  logging::line("🟢 auditlog worker STARTED");
  std::vector<ActivityLog> batch;
  while (true) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !items_.empty() || stopping_; });
      if (items_.empty()) return;  // stopping and drained
      // Entries arrive one per request: a short wait gathers those of
      // the requests running meanwhile into the same insert, instead of a
      // wake-up and a statement per request.
      if (!stopping_) changed_.wait_for(lock, kGather, [&] { return stopping_; });
      // Everything queued goes into one statement: a large burst costs
      // little more than a small one, so however long the previous insert
      // waited for the database, the next one empties the queue again.
      while (!items_.empty()) {
        batch.push_back(std::move(items_.front()));
        items_.pop_front();
      }
      in_flight_ = batch.size();
    }
    InsertEntries(*pool_, batch);
    batch.clear();
    {
      std::lock_guard lock(mutex_);
      in_flight_ = 0;
    }
    changed_.notify_all();
  }
}

void ActivityWriter::SetObserverForTests(Observer observer) {
  observer_.store(observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr);
}

void ActivityWriter::Write(ActivityLog entry) {
  make_storable(entry);
  if (auto observer = observer_.load()) (*observer)(entry);
  if (!pool_) return;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || items_.size() >= capacity_) {  // dropped, never waits
      ++dropped_;
      return;
    }
    wake = items_.empty();  // the worker sleeps only on an empty queue
    items_.push_back(std::move(entry));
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
  std::lock_guard lock(mutex_);
  return QueueStats{items_.size(), dropped_};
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
