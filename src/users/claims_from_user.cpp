#include "users/claims_from_user.h"

namespace korvel::users {

auth::Claims BuildClaimsFromUser(const MkUser& user, std::chrono::seconds lifetime) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  auth::Claims c;
  c.ID = user.ID;
  c.Username = user.Username;
  c.RoleID = user.RoleID;
  c.RoleCode = user.RoleCode;
  c.DepartmentCodes = user.DepartmentCodes;
  c.V3Username = user.V3Username;
  c.V3UserGroup = user.V3UserGroup;
  c.SessionID = user.SessionID;
  c.ForcePasswordChange = user.ForcePasswordChange;
  c.Issuer = "korvel";
  c.Subject = user.Username;
  c.IssuedAt = now;
  c.NotBefore = now;
  c.ExpiresAt = now + lifetime.count();
  return c;
}

}  // namespace korvel::users
