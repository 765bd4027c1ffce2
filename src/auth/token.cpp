/*
 * Builds and verifies compact JWTs: three base64url segments joined by dots, the last an HMAC over
 * the first two. GenerateToken serialises the claims and signs them with HS256. ValidateToken
 * splits, decodes and parses the token, recomputes the HMAC with the algorithm its header names,
 * then checks the times. Both refuse a short secret before doing anything else, and the claims
 * reach the caller only after every check has passed.
 */
#include "auth/token.h"

#include "base/json_reader.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace korvel::auth {
namespace {

constexpr const char* kSecretTooShort = "JWT_SECRET environment boş veya çok kısa";
constexpr const char* kInvalid = "token geçersiz";

// Returns the secret unchanged so that callers can use the result directly as the key; 9 bytes
// throw, 10 pass.
std::string_view checked(std::string_view secret) {
  if (secret.size() < 10) throw TokenError(kSecretTooShort);
  return secret;
}

// A NumericDate may be written with a fraction; it is kept in seconds.
std::optional<double> numeric_date(const boost::json::object& obj, std::string_view key) {
  auto* v = json::find(obj, key);
  if (!v || v->is_null()) return std::nullopt;
  return json::to_double(*v, key);
}

// Whole seconds of a NumericDate; a date beyond the range of int64 (only a
// token we signed ourselves can carry one) is held at the range's end.
int64_t whole_seconds(double d) {
  // 2^63 is exact as a double, while the int64 maximum, 2^63 - 1, is not. Hence >= at the top,
  // where 2^63 itself no longer fits, but < at the bottom, where -2^63 does. Casting a value
  // outside the range would be undefined behaviour.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (d >= kLimit) return std::numeric_limits<int64_t>::max();
  if (d < -kLimit) return std::numeric_limits<int64_t>::min();
  // floor rounds towards the past, also below zero: 1.9 becomes 1 and -1.5 becomes -2, where a
  // bare cast would give -1.
  return static_cast<int64_t>(std::floor(d));
}

Claims decode_claims(const boost::json::object& o) {
  Claims c;
  json::read(o, "id", c.ID);
  json::read(o, "username", c.Username);
  json::read(o, "role_id", c.RoleID);
  json::read(o, "role_code", c.RoleCode);
  // Assigned only when the claim is present and not null, so an empty list stays distinct from no
  // list.
  if (auto* v = json::find(o, "department_codes"); v && !v->is_null()) {
    std::vector<std::string> codes;
    json::read(o, "department_codes", codes);
    c.DepartmentCodes = std::move(codes);
  }
  json::read(o, "v3_username", c.V3Username);
  json::read(o, "v3_usergroup", c.V3UserGroup);
  json::read(o, "session_id", c.SessionID);
  json::read(o, "force_password_change", c.ForcePasswordChange);
  json::read(o, "iss", c.Issuer);
  json::read(o, "sub", c.Subject);
  // JWT allows a single string or an array here; a string becomes a list of one.
  if (auto* v = json::find(o, "aud"); v && !v->is_null()) {
    if (v->is_string()) c.Audience = {std::string(v->get_string())};
    else json::read(o, "aud", c.Audience);
  }
  if (auto d = numeric_date(o, "exp")) c.ExpiresAt = whole_seconds(*d);
  if (auto d = numeric_date(o, "nbf")) c.NotBefore = whole_seconds(*d);
  if (auto d = numeric_date(o, "iat")) c.IssuedAt = whole_seconds(*d);
  json::read(o, "jti", c.ID_jti);
  return c;
}

}  // namespace

std::string base64url_encode(std::string_view bytes) {
  // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
  // appends. One byte needs a buffer of 5, encodes to 4 characters and keeps 2 once the "==" is
  // stripped.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (auto& ch : out) {
    if (ch == '+') ch = '-';
    else if (ch == '/') ch = '_';
  }
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  // A remainder of one character carries only 6 bits, less than a byte, so no input encodes to
  // such a length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string b64(text);
  for (auto& ch : b64) {
    // Maps back to the standard alphabet for OpenSSL. Characters of that alphabet that base64url
    // replaces, and padding, are refused rather than accepted as a second spelling.
    if (ch == '-') ch = '+';
    else if (ch == '_') ch = '/';
    else if (ch == '+' || ch == '/' || ch == '=') return std::nullopt;
  }
  size_t pad = (4 - b64.size() % 4) % 4;
  b64.append(pad, '=');
  std::string out(b64.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as zero bytes, so these are cut off: 2 characters get a pad of
  // 2, decode to 3 bytes and leave 1.
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

std::optional<std::string> hmac_for_alg(std::string_view alg, std::string_view key, std::string_view data) {
  // Any other name, "none" included, yields no digest and so nullopt.
  const EVP_MD* md = alg == "HS256" ? EVP_sha256() : alg == "HS384" ? EVP_sha384() : alg == "HS512" ? EVP_sha512() : nullptr;
  if (!md) return std::nullopt;
  unsigned char buf[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
       buf, &len);
  return std::string(reinterpret_cast<char*>(buf), len);
}

std::string GenerateToken(const Claims& claims, std::string_view secret) {
  std::string_view key = checked(secret);
  std::string signing_input =
      base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." + base64url_encode(ClaimsToJson(claims));
  return signing_input + "." + base64url_encode(*hmac_for_alg("HS256", key, signing_input));
}

std::shared_ptr<const Claims> ValidateToken(std::string_view token, std::string_view secret) {
  std::string_view key = checked(secret);
  auto dot1 = token.find('.');
  auto dot2 = dot1 == std::string_view::npos ? dot1 : token.find('.', dot1 + 1);
  // Exactly two dots are required; when the first is missing, dot2 is npos as well and the same
  // test catches it.
  if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos)
    throw TokenError("token is malformed: token contains an invalid number of segments");
  std::string_view header_part = token.substr(0, dot1);
  std::string_view payload_part = token.substr(dot1 + 1, dot2 - dot1 - 1);
  std::string_view sig_part = token.substr(dot2 + 1);

  auto header_json = base64url_decode(header_part);
  auto payload_json = base64url_decode(payload_part);
  auto signature = base64url_decode(sig_part);
  if (!header_json || !payload_json || !signature) throw TokenError("token is malformed: could not base64 decode");

  std::string alg;
  Claims claims;
  // The header must be parsed before the signature can be checked, since it names the algorithm.
  // The claims read here are still unverified, and malformed JSON is reported ahead of a bad
  // signature.
  try {
    auto header = json::parse(*header_json);
    json::read(json::as_object(header, "header"), "alg", alg);
    auto payload = json::parse(*payload_json);
    claims = decode_claims(json::as_object(payload, "claims"));
  } catch (const json::DecodeError& e) {
    throw TokenError(std::string("token is malformed: ") + e.what());
  }

  // Computed over the segments as received, not re-encoded, because another JSON layout would give
  // another HMAC.
  auto expected = hmac_for_alg(alg, key, token.substr(0, dot2));
  if (!expected) throw TokenError("token is unverifiable: signing method " + alg + " is invalid");
  // CRYPTO_memcmp needs equal lengths, hence the size test first; its running time does not reveal
  // how many leading bytes matched.
  if (expected->size() != signature->size() || CRYPTO_memcmp(expected->data(), signature->data(), expected->size()) != 0)
    throw TokenError("token signature is invalid");

  double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // An absent date sets no limit. With both dates at 1000, a clock at exactly 1000.0 fails exp but
  // satisfies nbf.
  if (claims.ExpiresAt && !(now < static_cast<double>(*claims.ExpiresAt))) throw TokenError(kInvalid);
  if (claims.NotBefore && now < static_cast<double>(*claims.NotBefore)) throw TokenError(kInvalid);
  return std::make_shared<const Claims>(std::move(claims));
}

}  // namespace korvel::auth
