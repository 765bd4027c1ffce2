/*
 * Turns a set of optional filters into one parameterised PostgreSQL query over
 * mk_user_activity_log and delivers the matches as a total followed by one callback per row.
 * Filter dates come in through parse_date_param as UTC instants and are bound as timestamptz text.
 * Timestamps come back as integer microseconds, become TimePoint values in ReadRow and leave as
 * RFC 3339 text in WriteActivityLogRow. The count and the cursor share their joins, conditions and
 * transaction. No state outlives a call.
 */
#include "auditlog/activity_log_query.h"

#include "db/pg.h"
#include "base/json_writer.h"
#include "base/utf8.h"

#include <fmt/format.h>

#include <charconv>
#include <ctime>

namespace korvel::auditlog {
namespace {

// Used for a negative limit only; a limit of 0 stays 0 and means no paging.
constexpr int64_t kDefaultLimit = 50;
constexpr int64_t kMaxLimit = 200;
// Rows read from the cursor at a time: what one answer holds at most.
constexpr int kBatchRows = 500;

// Timestamps travel as microseconds since the epoch, independent of the
// session's time zone.
std::string micros(std::string_view column) {
  return "(EXTRACT(EPOCH FROM " + std::string(column) + ") * 1000000)::bigint";
}

// A NULL column stays NULL through the arithmetic of micros and arrives here as nullopt.
std::optional<TimePoint> opt_time(const db::Row& row, size_t i) {
  auto v = row.opt_int64(i);
  if (!v) return std::nullopt;
  return TimePoint(std::chrono::microseconds(*v));
}

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

// Reads exactly n digits.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  // Checking the length first lets callers pass positions past the end of the text; they just get
  // false.
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// The month is checked before it indexes the table. February gains a day in leap years: 2024 and
// 2000 allow the 29th, 1900 does not.
bool valid_date(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Reads the fields as UTC, whatever the time zone of the process, then subtracts the offset: 12:00
// at +03:00 has offset_secs 10800 and gives 09:00 UTC. The fields must be validated before, since
// timegm would silently carry a day 31 of April into May.
std::optional<TimePoint> to_time(int y, int mo, int d, int h, int mi, int s, int64_t micros_part, int64_t offset_secs) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  std::time_t t = timegm(&tm);
  return TimePoint(std::chrono::seconds(t - offset_secs) + std::chrono::microseconds(micros_part));
}

// Columns are read by position, so these indexes must follow the SELECT list in ReadActivityLogs
// exactly; add or move a column in both places. Columns 1 to 4 may be NULL, while those from 5 on
// are wrapped in COALESCE there.
ActivityLogRow ReadRow(const db::Row& row) {
  ActivityLogRow r;
  auto created = opt_time(row, 0);
  if (!created) throw db::DbError("created_at is NULL");
  r.CreatedAt = *created;
  r.RequestStartedAt = opt_time(row, 1);
  r.RequestFinishedAt = opt_time(row, 2);
  r.DurationMs = row.opt_int64(3);
  r.HttpStatus = row.opt_int64(4);
  r.Username = row.text(5);
  r.RoleCode = row.text(6);
  r.ActionCategory = row.text(7);
  r.ActionType = row.text(8);
  r.ActionTarget = row.text(9);
  r.Description = row.text(10);
  r.TargetDfUsrID = row.int64(11);
  r.TargetUsername = row.text(12);
  r.ChangeBefore = row.text(13);
  r.ChangeAfter = row.text(14);
  r.IpAddress = row.text(15);
  r.IsSuccess = row.boolean(16);
  r.ErrorMsg = row.text(17);
  r.UserAgent = row.text(18);
  r.SessionID = row.text(19);
  r.UserUUID = row.text(20);
  r.DfUsrID = row.int64(21);
  r.Email = row.text(22);
  r.IsActive = row.boolean(23);
  return r;
}

}  // namespace

// Accepts a plain date such as 2024-05-01, taken as midnight UTC, or a date-time with a mandatory
// zone. Anything else gives nullopt, which the handler answers with 400. The checks rely on
// short-circuit order: the length is known to be at least 10 before s[4] and s[7] are read.
std::optional<TimePoint> parse_date_param(std::string_view s) {
  int y, mo, d;
  if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || !valid_date(y, mo, d))
    return std::nullopt;
  if (s.size() == 10) return to_time(y, mo, d, 0, 0, 0, 0, 0);
  int h, mi, sec;
  // Nineteen characters of date and time plus at least one for the zone, so s[19] below exists.
  if (s.size() < 20 || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' ||
      !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, sec) || h > 23 || mi > 59 || sec > 59)
    return std::nullopt;
  size_t pos = 19;
  int64_t frac = 0;
  if (s[pos] == '.') {
    ++pos;
    size_t start = pos;
    int64_t scale = 100000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits after the sixth are accepted but dropped, as scale has reached 0 by then. For ".25"
      // this adds 2 * 100000 and 5 * 10000, giving 250000 microseconds.
      if (scale > 0) frac += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  // The fraction may have run to the end of the text, leaving no zone to read.
  if (pos >= s.size()) return std::nullopt;
  int64_t offset = 0;
  if ((s[pos] == 'Z' || s[pos] == 'z') && pos + 1 == s.size()) {
    offset = 0;
  } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || !digits(s, pos + 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
    // "-05:30" gives -(18000 + 1800) = -19800, which to_time subtracts, so the UTC time is later
    // than the written one.
    offset = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  return to_time(y, mo, d, h, mi, sec, frac, offset);
}

std::string format_rfc3339(TimePoint t) {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(us / 1000000);
  int64_t frac = us % 1000000;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 microsecond becomes
  // second -1 with fraction 999999.
  if (frac < 0) {
    frac += 1000000;
    --secs;
  }
  std::tm utc{};
  gmtime_r(&secs, &utc);
  std::string out = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", utc.tm_year + 1900, utc.tm_mon + 1,
                                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  if (frac != 0) {
    // Padded to six digits before trimming, so 50000 gives "050000" and then ".05". A non-zero
    // digit is certain here, which ends the loop.
    std::string f = fmt::format("{:06d}", frac);
    while (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out + "Z";
}

// Calls on_total once, before the first on_row. Both run inside the open transaction, so a slow
// callback keeps it open, and an exception from one leaves before the commit.
void ReadActivityLogs(db::PgPool& pool, ActivityLogQuery q, const std::function<void(int64_t total)>& on_total,
                      const std::function<void(const ActivityLogRow&)>& on_row) {
  // q is a copy, so the caller still sees the page and limit it asked for.
  if (q.Page < 1) q.Page = 1;
  if (q.Limit < 0) q.Limit = kDefaultLimit;
  if (q.Limit > kMaxLimit) q.Limit = kMaxLimit;

  // Only parameter numbers go into the text; every value is bound.
  std::vector<std::string> conditions;
  db::Params params;
  // The value is pushed first, so params.size() is its 1-based number: the third filter's "${}"
  // becomes "$3".
  auto add = [&](std::string_view fmt_text, db::Param value) {
    params.push_back(std::move(value));
    conditions.push_back(fmt::format(fmt::runtime(fmt_text), params.size()));
  };
  // A filter that is blank after trimming adds no condition; " ali " with like set is bound as
  // "%ali%".
  auto text_filter = [&](const std::string& value, std::string_view cond, bool like) {
    std::string t = trim(value);
    if (t.empty()) return;
    add(cond, db::Param::str(like ? "%" + t + "%" : t));
  };
  text_filter(q.Username, "l.username ILIKE ${}", true);
  text_filter(q.RoleCode, "r.code = ${}", false);
  text_filter(q.ActionCategory, "l.action_category = ${}", false);
  text_filter(q.ActionType, "l.action_type = ${}", false);
  text_filter(q.ActionTarget, "l.action_target ILIKE ${}", true);
  if (q.Success) add("l.is_success = ${}", db::Param::boolean(*q.Success));
  if (q.StatusMin) add("l.http_status >= ${}", db::Param::i64(*q.StatusMin));
  if (q.StatusMax) add("l.http_status <= ${}", db::Param::i64(*q.StatusMax));
  if (q.DateFrom) add("l.created_at >= ${}", db::Param::str(format_timestamptz(*q.DateFrom)));
  // The bound is exclusive and a day later, so a date_to of 2024-05-01 includes that whole day.
  if (q.DateTo) add("l.created_at < ${}", db::Param::str(format_timestamptz(*q.DateTo + std::chrono::hours(24))));

  std::string where;
  for (size_t i = 0; i < conditions.size(); ++i) where += (i ? " AND " : "WHERE ") + conditions[i];

  // Left joins keep entries that have no matching user or role. The count uses the same text, so
  // it counts the same joined rows as the list.
  const std::string from =
      " FROM mk_user_activity_log l LEFT JOIN mk_dfusr u ON u.id = l.dfusr_id "
      "LEFT JOIN dfrole_usr ru ON ru.dfusr_id = u.id LEFT JOIN dfrole r ON r.id = ru.dfrole_id ";

  std::string list = "SELECT " + micros("l.created_at") + ", " + micros("l.request_started_at") + ", " +
                     micros("l.request_finished_at") +
                     ", l.duration_ms, l.http_status, COALESCE(u.username, l.username, ''), COALESCE(r.code,''), "
                     "COALESCE(l.action_category,''), COALESCE(l.action_type,''), COALESCE(l.action_target,''), "
                     "COALESCE(l.description,''), COALESCE(l.target_dfusr_id, 0), COALESCE(l.target_username, ''), "
                     "COALESCE(l.change_before::text, ''), COALESCE(l.change_after::text, ''), "
                     "COALESCE(l.ip_address,''), COALESCE(l.is_success,false), COALESCE(l.error_message,''), "
                     "COALESCE(l.user_agent,''), COALESCE(l.session_id,''), COALESCE(l.user_id::text,''), "
                     "COALESCE(l.dfusr_id,0), COALESCE(u.email,''), COALESCE(u.is_active,false)" +
                     from + where + " ORDER BY l.created_at DESC";
  // The count is bound with params alone, so the paging values go into a copy. With two filters
  // they become $3 and $4; page 3 of 50 skips 100 rows.
  db::Params list_params = params;
  if (q.Limit > 0) {
    list_params.push_back(db::Param::i64(q.Limit));
    list_params.push_back(db::Param::i64((q.Page - 1) * q.Limit));
    list += fmt::format(" LIMIT ${} OFFSET ${}", list_params.size() - 1, list_params.size());
  }

  // One snapshot for the count and every batch: rows written meanwhile
  // appear in neither, so the total and the items agree.
  auto tx = pool.begin();
  // Must come before the first query of the transaction: PostgreSQL refuses to change the
  // isolation level after that.
  tx.exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
  on_total(tx.exec("SELECT count(*)" + from + where, params).rows.at(0).int64(0));
  // The cursor lives only as long as the transaction, so the commit has to wait until the last
  // fetch.
  tx.exec("DECLARE activity_rows NO SCROLL CURSOR FOR " + list, list_params);
  const std::string fetch = fmt::format("FETCH FORWARD {} FROM activity_rows", kBatchRows);
  while (true) {
    auto batch = tx.exec(fetch);
    for (const auto& row : batch.rows) on_row(ReadRow(row));
    // A short batch marks the end. Exactly 1000 rows take three fetches, the last one empty.
    if (batch.rows.size() < static_cast<size_t>(kBatchRows)) break;
  }
  tx.commit();
}

// Absent times, duration and status leave their keys out, while missing texts appear as "". The
// change images are written as strings holding JSON text, not as nested objects.
void WriteActivityLogRow(json::Writer& w, const ActivityLogRow& r) {
  w.begin_object();
  w.key("created_at").string(format_rfc3339(r.CreatedAt));
  if (r.RequestStartedAt) w.key("request_started_at").string(format_rfc3339(*r.RequestStartedAt));
  if (r.RequestFinishedAt) w.key("request_finished_at").string(format_rfc3339(*r.RequestFinishedAt));
  if (r.DurationMs) w.key("duration_ms").integer(*r.DurationMs);
  if (r.HttpStatus) w.key("http_status").integer(*r.HttpStatus);
  w.key("username").string(r.Username);
  w.key("role_code").string(r.RoleCode);
  w.key("action_category").string(r.ActionCategory);
  w.key("action_type").string(r.ActionType);
  w.key("action_target").string(r.ActionTarget);
  w.key("description").string(r.Description);
  w.key("target_dfusr_id").integer(r.TargetDfUsrID);
  w.key("target_username").string(r.TargetUsername);
  w.key("change_before").string(r.ChangeBefore);
  w.key("change_after").string(r.ChangeAfter);
  w.key("ip_address").string(r.IpAddress);
  w.key("is_success").boolean(r.IsSuccess);
  w.key("error_message").string(r.ErrorMsg);
  w.key("user_agent").string(r.UserAgent);
  w.key("session_id").string(r.SessionID);
  w.key("user_id").string(r.UserUUID);
  w.key("dfusr_id").integer(r.DfUsrID);
  w.key("email").string(r.Email);
  w.key("is_active").boolean(r.IsActive);
  w.end_object();
}

}  // namespace korvel::auditlog
