#pragma once
// The activity entries newest first, filtered and paged, each joined to the
// user it names and that user's current role (GET /api/activity-logs,
// auditlog/activity_log_handler.h).
#include "auditlog/activity_log.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::json {
class Writer;
}

namespace korvel::auditlog {

struct ActivityLogQuery {
  std::string Username;
  std::string RoleCode;
  std::string ActionCategory;
  std::string ActionType;
  std::string ActionTarget;
  std::optional<bool> Success;
  std::optional<int64_t> StatusMin;
  std::optional<int64_t> StatusMax;
  std::optional<TimePoint> DateFrom;
  std::optional<TimePoint> DateTo;  // the whole day (24 hours) from here is included
  int64_t Page = 0;
  int64_t Limit = 0;  // 0: no paging
};

struct ActivityLogRow {
  TimePoint CreatedAt{};
  std::optional<TimePoint> RequestStartedAt;
  std::optional<TimePoint> RequestFinishedAt;
  std::optional<int64_t> DurationMs;
  std::optional<int64_t> HttpStatus;
  std::string Username;
  std::string RoleCode;
  std::string ActionCategory;
  std::string ActionType;
  std::string ActionTarget;
  std::string Description;
  int64_t TargetDfUsrID = 0;
  std::string TargetUsername;
  std::string ChangeBefore;  // stored JSON as text
  std::string ChangeAfter;
  std::string IpAddress;
  bool IsSuccess = false;
  std::string ErrorMsg;
  std::string UserAgent;
  std::string SessionID;
  std::string UserUUID;
  int64_t DfUsrID = 0;
  std::string Email;
  bool IsActive = false;
};

// Hands over the number of matching entries, then the rows of the page one
// by one, in one read-only transaction (the total and the rows are of one
// snapshot). The rows come from a cursor a few hundred at a time, so the
// caller can send them on as they come and no more than one batch is held,
// however many the table has. Throws db::DbError when a statement fails,
// and whatever on_row throws.
void ReadActivityLogs(db::PgPool& pool, ActivityLogQuery q, const std::function<void(int64_t total)>& on_total,
                      const std::function<void(const ActivityLogRow&)>& on_row);

void WriteActivityLogRow(json::Writer& w, const ActivityLogRow& row);

// RFC 3339 in UTC ("Z"), with a fraction of a second only when not zero.
std::string format_rfc3339(TimePoint t);
// RFC 3339 date and time with zone, else a date YYYY-MM-DD (midnight UTC).
std::optional<TimePoint> parse_date_param(std::string_view text);

}  // namespace korvel::auditlog
