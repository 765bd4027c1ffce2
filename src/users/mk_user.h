#pragma once
// The application user (table mk_dfusr) as the login and token code use it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::users {

struct MkUser {
  int64_t ID = 0;
  std::string Username;
  std::string Email;
  bool IsActive = false;
  std::string PasswordHash;
  bool ForcePasswordChange = false;
  int64_t RoleID = 0;
  std::string RoleCode;
  // nullopt for a user whose departments were not read (just migrated).
  std::optional<std::vector<std::string>> DepartmentCodes;
  std::string V3Username;
  std::string V3UserGroup;
  std::string SessionID;
};

}  // namespace korvel::users
