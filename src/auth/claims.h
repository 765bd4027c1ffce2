#pragma once
// The access-token payload and the caller's identity inside a request.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/message.h"

namespace korvel::auth {

struct Claims {
  int64_t ID = 0;                                       // "id"
  std::string Username;                                 // "username"
  int64_t RoleID = 0;                                   // "role_id"
  std::string RoleCode;                                 // "role_code"
  std::optional<std::vector<std::string>> DepartmentCodes;  // "department_codes"
  std::string V3Username;                               // "v3_username"
  std::string V3UserGroup;                              // "v3_usergroup"
  std::string SessionID;                                // "session_id"
  bool ForcePasswordChange = false;                     // "force_password_change"

  // Registered claims; absent ones are omitted from the payload.
  std::string Issuer;                    // "iss"
  std::string Subject;                   // "sub"
  std::vector<std::string> Audience;     // "aud"
  std::optional<int64_t> ExpiresAt;      // "exp"
  std::optional<int64_t> NotBefore;      // "nbf"
  std::optional<int64_t> IssuedAt;       // "iat"
  std::string ID_jti;                    // "jti"

  // True when the role code, trimmed and lower-cased, is "admin".
  bool IsAdmin() const;
};

inline bool IsAdmin(const Claims* c) { return c && c->IsAdmin(); }
inline bool IsAdmin(const std::shared_ptr<const Claims>& c) { return c && c->IsAdmin(); }

inline constexpr std::chrono::seconds kAccessTokenLifetime{900};
inline constexpr const char* kContextKeyClaims = "jwt_claims";

// The payload as JSON (field order as declared above), without line break.
std::string ClaimsToJson(const Claims& c);

// Request-context accessors for the "jwt_claims" entry. The claims are
// shared: a later layer may attach new ones (the route's own bearer check
// does), and whoever read them before keeps a valid record.
void WithClaims(http::RequestContext& ctx, std::shared_ptr<const Claims> claims);
std::shared_ptr<const Claims> GetClaimsFromContext(const http::RequestContext& ctx);

}  // namespace korvel::auth
