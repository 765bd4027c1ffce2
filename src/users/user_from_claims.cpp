#include "users/user_from_claims.h"

#include <charconv>

namespace korvel::users {
namespace {

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

std::optional<User> UserFromClaims(const auth::Claims* claims) {
  if (!claims) return std::nullopt;
  User u;
  u.ID = claims->ID;
  u.Username = claims->Username;
  u.RoleID = claims->RoleID;
  u.RoleCode = claims->RoleCode;
  u.V3Username = trim(claims->V3Username);
  std::string group = trim(claims->V3UserGroup);
  int64_t n = 0;
  auto res = std::from_chars(group.data(), group.data() + group.size(), n);
  u.V3UserGroup = (res.ec == std::errc() && res.ptr == group.data() + group.size()) ? n : 0;
  u.ForcePasswordChange = claims->ForcePasswordChange;
  return u;
}

}  // namespace korvel::users
