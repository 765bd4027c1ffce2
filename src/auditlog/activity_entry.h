#pragma once
// One entry of the activity log, as the service fills it in.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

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

// Timestamp text for a timestamptz parameter, in UTC with microseconds.
std::string format_timestamptz(TimePoint t);

}  // namespace korvel::auditlog
