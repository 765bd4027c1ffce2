/*
 * Fills the claims of an access token: BuildClaimsFromUser copies the identity from a user record
 * and hands it to IssuedNow, which sets issuer, subject and times over whatever was there.
 */
#include "users/claims_from_user.h"

namespace korvel::users {

auth::Claims IssuedNow(auth::Claims identity, std::chrono::seconds lifetime) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  identity.Issuer = "korvel";
  identity.Subject = identity.Username;
  // The identity may come from an earlier token, as in a password change, so that token's audience
  // and id are dropped.
  identity.Audience.clear();
  identity.ID_jti.clear();
  identity.IssuedAt = now;
  identity.NotBefore = now;
  identity.ExpiresAt = now + lifetime.count();
  return identity;
}

auth::Claims BuildClaimsFromUser(const MkUser& user, std::chrono::seconds lifetime) {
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
  return IssuedNow(std::move(c), lifetime);
}

}  // namespace korvel::users
