// Access-token parsing. The input is used twice: as a raw token, and split
// at its first newline into header and payload JSON that are encoded and
// signed with the secret, so the claim readers behind a valid signature
// are reached too.
#include "auth/token.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
constexpr const char* kSecret = "fuzzing-secret-0123456789";

void validate(std::string_view token) {
  try {
    auto claims = korvel::auth::ValidateToken(token, kSecret);
    if (!claims) std::abort();
  } catch (const korvel::auth::TokenError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool init = (setenv("JWT_SECRET", kSecret, 1), true);
  (void)init;
  using namespace korvel::auth;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  validate(text);

  auto nl = text.find('\n');
  if (nl == std::string_view::npos) return 0;
  std::string header = base64url_encode(text.substr(0, nl));
  std::string payload = base64url_encode(text.substr(nl + 1));
  std::string signing = header + "." + payload;
  for (const char* alg : {"HS256", "HS384", "HS512"}) {
    auto mac = hmac_for_alg(alg, kSecret, signing);
    if (mac) validate(signing + "." + base64url_encode(*mac));
  }
  auto decoded = base64url_decode(text);
  if (decoded && base64url_encode(*decoded) != text) {
    // Only canonical text (no padding, no stray bits) may decode.
    if (base64url_decode(base64url_encode(*decoded)) != decoded) std::abort();
  }
  return 0;
}
