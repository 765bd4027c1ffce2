#pragma once
// Signed access tokens (JWT, HMAC-SHA-2) under the secret JWT_SECRET, which
// start-up reads once and hands to every signer and verifier.
#include "auth/claims.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvel::auth {

struct TokenError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Signs the claims with HS256. Throws TokenError when the secret is too
// short (under 10 bytes).
std::string GenerateToken(const Claims& claims, std::string_view secret);

// Verifies signature (HS256, HS384 or HS512 only) and times (exp in the
// future, nbf not in the future, no leeway). Throws TokenError, also when
// the secret is too short.
std::shared_ptr<const Claims> ValidateToken(std::string_view token, std::string_view secret);

// Base64url without padding (also used by tests that forge tokens).
std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
// HMAC of data under key with SHA-256, SHA-384 or SHA-512 ("HS256"...).
std::optional<std::string> hmac_for_alg(std::string_view alg, std::string_view key, std::string_view data);

}  // namespace korvel::auth
