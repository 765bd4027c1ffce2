#pragma once
// The application user (table mk_dfusr) as the login and token code use it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::users {

using TimePoint = std::chrono::system_clock::time_point;

struct MkUser {
  int64_t ID = 0;
  int64_t RoleID = 0;
  std::optional<int64_t> LegacyDfUsrID;
  std::string Username;
  std::string FullName;
  std::string Email;
  std::string Mobile;
  bool IsActive = false;
  std::string PasswordHash;  // never serialised
  bool ForcePasswordChange = false;
  std::optional<TimePoint> PasswordUpdatedAt;
  std::string SessionID;
  std::string RoleCode;
  std::string V3Username;
  std::string V3UserGroup;
  // nullopt for a user whose departments were not read (just migrated).
  std::optional<std::vector<std::string>> DepartmentCodes;
  std::vector<std::string> PiyasaCodes;
  TimePoint CreatedAt{};
  TimePoint UpdatedAt{};
  std::optional<TimePoint> LastLoginAt;
};

// The older user record (table dfusr); never sent to clients.
struct User {
  int64_t ID = 0;
  std::string Username;  // the code column
  bool IsActive = false;
  std::string Email;
  int64_t RoleID = 0;
  std::string RoleCode;
  std::string FullName;
  std::string Mobile;
  std::string Address;
  std::string V3Username;
  int64_t V3UserGroup = 0;
  bool ForcePasswordChange = false;
  std::string Upass;  // stored password: plain text or a bcrypt hash
};

}  // namespace korvel::users
