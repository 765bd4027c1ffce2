/*
 * Signs claims and verifies them again, then checks which tokens the verifier refuses. Ordinary
 * tokens come from GenerateToken, while forge takes header, payload, algorithm and secret
 * separately, so a test can make one of them disagree with the rest. Both sides get the secret
 * from testing::jwt_secret(), which follows the JWT_SECRET variable set in SetUp; that lets a test
 * change the secret midway. The role check at the end needs no token and no fixture.
 */
#include "auth/token.h"
#include "support/test_env.h"
#include "users/claims_from_user.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvel::auth {
namespace {

struct TokenTest : ::testing::Test {
  // The final 1 overwrites an existing value, so a short secret set by another test does not carry
  // over.
  void SetUp() override { setenv("JWT_SECRET", "test-secret-0123456789", 1); }

  static int64_t now() { return std::time(nullptr); }

  // Signs an arbitrary header and payload with the given secret.
  static std::string forge(const std::string& header, const std::string& payload, const std::string& alg,
                           const std::string& secret) {
    // The signature covers the encoded text with its dot, not the raw JSON.
    std::string input = base64url_encode(header) + "." + base64url_encode(payload);
    auto sig = hmac_for_alg(alg, secret, input);
    // When no signature can be computed for alg, a dummy one keeps the token at three parts.
    return input + "." + base64url_encode(sig ? *sig : "sig");
  }
};

TEST_F(TokenTest, RoundTripKeepsClaims) {
  users::MkUser u;
  u.ID = 1000001;
  u.Username = "ayse";
  u.RoleID = 1;
  u.RoleCode = "sales";
  u.DepartmentCodes = std::vector<std::string>{};
  u.V3Username = "AYSE";
  u.V3UserGroup = "3";
  Claims c = users::BuildClaimsFromUser(u, kAccessTokenLifetime);
  EXPECT_EQ(*c.ExpiresAt - *c.IssuedAt, 900);
  auto back = ValidateToken(GenerateToken(c, testing::jwt_secret()), testing::jwt_secret());
  EXPECT_EQ(back->ID, 1000001);
  EXPECT_EQ(back->Username, "ayse");
  EXPECT_EQ(back->RoleCode, "sales");
  // A present but empty list must not come back as an absent one, which is written as null. The
  // assertion also guards the dereference below.
  ASSERT_TRUE(back->DepartmentCodes.has_value());
  EXPECT_TRUE(back->DepartmentCodes->empty());
  EXPECT_EQ(back->Issuer, "korvel");
  EXPECT_EQ(back->Subject, "ayse");
}

TEST_F(TokenTest, PayloadFieldOrderAndNullDepartments) {
  Claims c;
  c.ID = 5;
  c.Username = "x";
  c.Issuer = "korvel";
  c.ExpiresAt = 100;
  // Comparing the whole text pins the field order. Unset departments appear as null, while the
  // unset subject and issue time are left out.
  EXPECT_EQ(ClaimsToJson(c),
            R"({"id":5,"username":"x","role_id":0,"role_code":"","department_codes":null,"v3_username":"",)"
            R"("v3_usergroup":"","session_id":"","force_password_change":false,"iss":"korvel","exp":100})");
}

TEST_F(TokenTest, TimesWithoutLeeway) {
  std::string header = R"({"alg":"HS256","typ":"JWT"})";
  // The extra text brings its own leading comma, as in {"id":1,"username":"u","exp":100}.
  auto payload = [](const std::string& extra) { return R"({"id":1,"username":"u")" + extra + "}"; };
  std::string secret = "test-secret-0123456789";
  EXPECT_THROW(ValidateToken(forge(header, payload(",\"exp\":" + std::to_string(now() - 1)), "HS256", secret), testing::jwt_secret()),
               TokenError);
  // Two seconds of margin keep a clock tick between signing and checking from expiring the token.
  EXPECT_NO_THROW(ValidateToken(forge(header, payload(",\"exp\":" + std::to_string(now() + 2)), "HS256", secret), testing::jwt_secret()));
  EXPECT_THROW(ValidateToken(forge(header, payload(",\"nbf\":" + std::to_string(now() + 5)), "HS256", secret), testing::jwt_secret()),
               TokenError);
  EXPECT_NO_THROW(ValidateToken(forge(header, payload(""), "HS256", secret), testing::jwt_secret()));
}

TEST_F(TokenTest, RefusesForeignAlgorithmsSecretsAndTampering) {
  std::string payload = R"({"id":1,"username":"u","exp":)" + std::to_string(now() + 60) + "}";
  std::string secret = "test-secret-0123456789";
  struct Case {
    std::string name, token;
    bool valid;
  } cases[] = {
      {"HS256", forge(R"({"alg":"HS256"})", payload, "HS256", secret), true},
      {"HS384", forge(R"({"alg":"HS384"})", payload, "HS384", secret), true},
      {"HS512", forge(R"({"alg":"HS512"})", payload, "HS512", secret), true},
      {"none", base64url_encode(R"({"alg":"none"})") + "." + base64url_encode(payload) + ".", false},
      {"RS256", forge(R"({"alg":"RS256"})", payload, "HS256", secret), false},
      {"other secret", forge(R"({"alg":"HS256"})", payload, "HS256", "another-secret-123"), false},
      {"two parts", base64url_encode(R"({"alg":"HS256"})") + "." + base64url_encode(payload), false},
      {"garbage", "not.a.token", false},
  };
  for (const auto& c : cases) {
    if (c.valid) EXPECT_NO_THROW(ValidateToken(c.token, testing::jwt_secret())) << c.name;
    else EXPECT_THROW(ValidateToken(c.token, testing::jwt_secret()), TokenError) << c.name;
  }
  // A payload altered after signing.
  std::string good = forge(R"({"alg":"HS256"})", payload, "HS256", secret);
  // The first piece keeps the header with its dot and the last starts at the second dot, so the
  // old signature follows a new payload.
  auto dot1 = good.find('.'), dot2 = good.rfind('.');
  std::string altered = good.substr(0, dot1 + 1) +
                        base64url_encode(R"({"id":3,"username":"u","role_code":"admin","exp":)" +
                                         std::to_string(now() + 60) + "}") +
                        good.substr(dot2);
  EXPECT_THROW(ValidateToken(altered, testing::jwt_secret()), TokenError);
}

TEST_F(TokenTest, ShortSecretRefusesSigningAndVerifying) {
  // Nine characters are refused and the ten set below are accepted, which fixes the minimum at
  // ten.
  setenv("JWT_SECRET", "123456789", 1);
  EXPECT_THROW(GenerateToken(Claims{}, testing::jwt_secret()), TokenError);
  EXPECT_THROW(ValidateToken("a.b.c", testing::jwt_secret()), TokenError);
  setenv("JWT_SECRET", "1234567890", 1);
  EXPECT_NO_THROW(ValidateToken(GenerateToken(Claims{}, testing::jwt_secret()), testing::jwt_secret()));
}

TEST(IsAdmin, TrimmedAndCaseInsensitive) {
  struct Case {
    const char* code;
    bool admin;
  } cases[] = {{"admin", true}, {" Admin ", true}, {"ADMIN", true}, {"administrator", false}, {"", false}};
  for (const auto& c : cases) {
    Claims claims;
    claims.RoleCode = c.code;
    EXPECT_EQ(IsAdmin(&claims), c.admin) << c.code;
  }
  EXPECT_FALSE(IsAdmin(nullptr));
}

}  // namespace
}  // namespace korvel::auth
