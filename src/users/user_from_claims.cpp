/*
 * Builds a user record from the caller's claims, copying most fields as they stand and cleaning up
 * the two ERP ones.
 */
#include "users/user_from_claims.h"

#include "base/utf8.h"

#include <charconv>

namespace korvel::users {
namespace {

std::string trim(const std::string& s) { return std::string(text::trim_space(s)); }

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
  // A decimal integer may carry a sign; from_chars takes only a minus.
  std::string_view digits = group;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int64_t n = 0;
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole text must be consumed: "+12" gives 12 and "-5" gives -5, while "12a" stops early and
  // a number too large for int64_t reports an error, so both give 0.
  u.V3UserGroup = (!digits.empty() && res.ec == std::errc() && res.ptr == digits.data() + digits.size()) ? n : 0;
  u.ForcePasswordChange = claims->ForcePasswordChange;
  return u;
}

}  // namespace korvel::users
