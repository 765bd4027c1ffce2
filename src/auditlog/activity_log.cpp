#include "auditlog/activity_log.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"

#include <openssl/evp.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korvel::auditlog {
namespace {

// How long the writer lets entries gather before it inserts them.
constexpr std::chrono::milliseconds kGather{5};

struct Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<ActivityLog> items;
  size_t capacity = 0;
  bool stopping = false;
  size_t in_flight = 0;  // entries the worker has taken but not yet written
  uint64_t dropped = 0;  // refused because the queue was full or stopping
  std::shared_ptr<db::PgPool> pool;
};

// The queue lives for the whole process; it is created by Init.
Queue* g_queue = nullptr;
std::mutex g_init_mutex;
std::function<void(const ActivityLog&)> g_observer;

constexpr const char* kInsert =
    "INSERT INTO mk_user_activity_log (log_id, dfusr_id, username, role_code, action_type, action_category, "
    "action_target, description, ip_address, user_agent, session_id, request_started_at, request_finished_at, "
    "duration_ms, http_status, is_success, error_message, target_dfusr_id, target_username, change_before, "
    "change_after, created_at, user_id) VALUES (gen_random_uuid(), $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, "
    "$12, $13, $14, $15, $16, $17, $18, $19, $20, now(), $21)";

// The same insert for a whole burst: the entries travel as one JSON array
// of objects (one key per parameter above, each value the parameter's text
// or null), so a burst is one statement and one round trip whatever its
// size, and the statement text never changes.
constexpr const char* kInsertBurst =
    "INSERT INTO mk_user_activity_log (log_id, dfusr_id, username, role_code, action_type, action_category, "
    "action_target, description, ip_address, user_agent, session_id, request_started_at, request_finished_at, "
    "duration_ms, http_status, is_success, error_message, target_dfusr_id, target_username, change_before, "
    "change_after, created_at, user_id) "
    "SELECT gen_random_uuid(), e.dfusr_id, e.username, e.role_code, e.action_type, e.action_category, "
    "e.action_target, e.description, e.ip_address, e.user_agent, e.session_id, e.request_started_at, "
    "e.request_finished_at, e.duration_ms, e.http_status, e.is_success, e.error_message, e.target_dfusr_id, "
    "e.target_username, e.change_before::jsonb, e.change_after::jsonb, now(), e.user_id "
    "FROM json_to_recordset($1::json) AS e(dfusr_id bigint, username text, role_code text, action_type text, "
    "action_category text, action_target text, description text, ip_address text, user_agent text, "
    "session_id text, request_started_at timestamptz, request_finished_at timestamptz, duration_ms bigint, "
    "http_status integer, is_success boolean, error_message text, target_dfusr_id bigint, target_username text, "
    "change_before text, change_after text, user_id uuid)";

// The keys of kInsertBurst's records, in the order of the insert's parameters.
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

void worker(Queue* q) {
  logging::line("🟢 auditlog worker STARTED");
  std::vector<ActivityLog> batch;
  while (true) {
    {
      std::unique_lock lock(q->mutex);
      q->changed.wait(lock, [&] { return !q->items.empty() || q->stopping; });
      if (q->items.empty()) return;  // stopping and drained
      // Entries arrive one per request: a short wait gathers those of
      // the requests running meanwhile into the same insert, instead of a
      // wake-up and a statement per request.
      if (!q->stopping) {
        q->changed.wait_for(lock, kGather, [&] { return q->stopping; });
      }
      // Everything queued goes into one statement: a large burst costs
      // little more than a small one, so however long the previous insert
      // waited for the database, the next one empties the queue again.
      while (!q->items.empty()) {
        batch.push_back(std::move(q->items.front()));
        q->items.pop_front();
      }
      q->in_flight = batch.size();
    }
    InsertEntries(*q->pool, batch);
    batch.clear();
    {
      std::lock_guard lock(q->mutex);
      q->in_flight = 0;
    }
    q->changed.notify_all();
  }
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

namespace {

// The insert's parameters, with the NULL rules of the table's columns.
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

void InsertEntry(db::PgPool& pool, const ActivityLog& e) {
  db::Params params = entry_params(e);
  log_insert(params, e);
  pool.query(kInsert, params);
}

void InsertEntries(db::PgPool& pool, const std::vector<ActivityLog>& entries) {
  std::vector<db::Params> all;
  all.reserve(entries.size());
  for (const auto& e : entries) {
    all.push_back(entry_params(e));
    log_insert(all.back(), e);
  }
  if (all.size() > 1) {
    json::Writer burst;
    burst.begin_array();
    for (const auto& params : all) {
      burst.begin_object();
      for (size_t i = 0; i < params.size(); ++i) {
        burst.key(kBurstKeys[i]);
        if (params[i].is_null()) burst.null();
        else burst.string(params[i].text);
      }
      burst.end_object();
    }
    burst.end_array();
    try {
      pool.query(kInsertBurst, {db::Param::str(std::move(burst).finish())});
      return;
    } catch (const std::exception&) {
      // One bad entry must not take the others with it: write them one by
      // one below, where only the failing entry is lost.
    }
  }
  for (const auto& params : all) {
    try {
      pool.query(kInsert, params);
    } catch (const std::exception& e) {
      logging::line(std::string("❌ auditlog insert error: ") + e.what());
    }
  }
}

void Init(std::shared_ptr<db::PgPool> pool, size_t capacity) {
  logging::logf("🟢 auditlog Init called, buffer: {}", capacity);
  std::lock_guard lock(g_init_mutex);
  auto* q = new Queue();  // lives until the process ends
  q->capacity = capacity;
  q->pool = std::move(pool);
  g_queue = q;
  std::thread(worker, q).detach();
}

void SetObserverForTests(std::function<void(const ActivityLog&)> observer) {
  std::lock_guard lock(g_init_mutex);
  g_observer = std::move(observer);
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

void Write(ActivityLog entry) {
  make_storable(entry);
  {
    std::lock_guard lock(g_init_mutex);
    if (g_observer) g_observer(entry);
  }
  Queue* q = g_queue;
  if (!q) return;
  bool wake = false;
  {
    std::lock_guard lock(q->mutex);
    if (q->stopping || q->items.size() >= q->capacity) {  // dropped, never waits
      ++q->dropped;
      return;
    }
    wake = q->items.empty();  // the worker sleeps only on an empty queue
    q->items.push_back(std::move(entry));
  }
  if (wake) q->changed.notify_all();
}

void Enqueue(const http::RequestContext&, ActivityLog entry) { Write(std::move(entry)); }

void ForcePasswordChangeStarted(const http::RequestContext&, int64_t target_user_id, std::string reason) {
  ActivityLog e;
  e.UserID = IntUserIDToUUID(target_user_id);
  e.ActionType = "force_password_change_started";
  e.ActionCategory = "auth";
  e.Description = "kullanıcı için zorunlu parola değişimi başlatıldı";
  e.IsSuccess = true;
  e.ErrorMessage = std::move(reason);
  Write(std::move(e));
}

void ForcePasswordChangeCompleted(const http::RequestContext&, int64_t user_id, std::string source) {
  ActivityLog e;
  e.UserID = IntUserIDToUUID(user_id);
  e.ActionType = "force_password_change_completed";
  e.ActionCategory = "auth";
  e.Description = "kullanıcı parolasını başarıyla güncelledi";
  e.IsSuccess = true;
  e.ErrorMessage = std::move(source);
  Write(std::move(e));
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

QueueStats GetQueueStats() {
  Queue* q = g_queue;
  if (!q) return {};
  std::lock_guard lock(q->mutex);
  return QueueStats{q->items.size(), q->dropped};
}

size_t Shutdown(std::chrono::milliseconds limit) {
  Queue* q = g_queue;
  if (!q) return 0;
  std::unique_lock lock(q->mutex);
  q->stopping = true;
  q->changed.notify_all();
  q->changed.wait_for(lock, limit, [&] { return q->items.empty() && q->in_flight == 0; });
  return q->items.size() + q->in_flight;
}

}  // namespace korvel::auditlog
