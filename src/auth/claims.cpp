/*
 * Decides the admin role, writes claims as a token payload and ties them to a request context. The
 * context shares ownership of the claims, so replacing them leaves earlier readers with a valid
 * object.
 */
#include "auth/claims.h"

#include "base/json_writer.h"
#include "base/utf8.h"

#include <algorithm>
#include <cctype>

namespace korvel::auth {

bool Claims::IsAdmin() const {
  std::string code(text::trim_space(RoleCode));
  // The cast to unsigned char matters: std::tolower is undefined for negative values other than
  // EOF.
  for (auto& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return code == "admin";
}

std::string ClaimsToJson(const Claims& c) {
  json::Writer w;
  w.begin_object();
  w.key("id").integer(c.ID);
  w.key("username").string(c.Username);
  w.key("role_id").integer(c.RoleID);
  w.key("role_code").string(c.RoleCode);
  w.key("department_codes").strings(c.DepartmentCodes);
  w.key("v3_username").string(c.V3Username);
  w.key("v3_usergroup").string(c.V3UserGroup);
  w.key("session_id").string(c.SessionID);
  w.key("force_password_change").boolean(c.ForcePasswordChange);
  if (!c.Issuer.empty()) w.key("iss").string(c.Issuer);
  if (!c.Subject.empty()) w.key("sub").string(c.Subject);
  if (!c.Audience.empty()) {
    // A single audience is written as a plain string, several as an array; JWT allows both forms.
    if (c.Audience.size() == 1) w.key("aud").string(c.Audience.front());
    else w.key("aud").strings(c.Audience);
  }
  if (c.ExpiresAt) w.key("exp").integer(*c.ExpiresAt);
  if (c.NotBefore) w.key("nbf").integer(*c.NotBefore);
  if (c.IssuedAt) w.key("iat").integer(*c.IssuedAt);
  if (!c.ID_jti.empty()) w.key("jti").string(c.ID_jti);
  w.end_object();
  return w.text();
}

// Claims attached by anything but a bearer check belong to no verified header.
void WithClaims(http::RequestContext& ctx, std::shared_ptr<const Claims> claims) {
  ctx.claims = std::move(claims);
  // Callers that did verify a header must set this after WithClaims, as attach_claims does, or the
  // next check validates the token again.
  ctx.verified_authorization.clear();
}

std::shared_ptr<const Claims> GetClaimsFromContext(const http::RequestContext& ctx) { return ctx.claims; }

}  // namespace korvel::auth
