/*
 * Checks how UserFromClaims turns auth claims into a user, including the parsing of the group text
 * into a number and the null input that yields no user.
 */
#include "users/user_from_claims.h"

#include <gtest/gtest.h>

namespace korvel::users {
namespace {

TEST(UserFromClaims, CopiesIdentityAndReadsTheErpGroup) {
  EXPECT_FALSE(UserFromClaims(nullptr).has_value());
  // The whole trimmed text must be a number, so "3a" gives 0 while "+3" gives 3. The last case
  // shows that a leading no-break space is trimmed as well.
  struct Case {
    const char* group;
    int64_t expected;
  } cases[] = {{"300", 300}, {" 3 ", 3}, {"", 0}, {"abc", 0}, {"3a", 0}, {"+3", 3}, {"-", 0}, {"+", 0}, {"\u00a0300", 300}};
  for (const auto& c : cases) {
    auth::Claims claims;
    claims.ID = 7;
    claims.Username = "ayse";
    claims.RoleID = 1;
    claims.RoleCode = "sales";
    claims.V3Username = "  AYSE ";
    claims.V3UserGroup = c.group;
    claims.ForcePasswordChange = true;
    auto u = UserFromClaims(&claims);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->ID, 7);
    EXPECT_EQ(u->Username, "ayse");
    EXPECT_EQ(u->RoleCode, "sales");
    EXPECT_EQ(u->V3Username, "AYSE");
    EXPECT_EQ(u->V3UserGroup, c.expected) << c.group;
    EXPECT_TRUE(u->ForcePasswordChange);
    EXPECT_TRUE(u->Email.empty());
  }
}

}  // namespace
}  // namespace korvel::users
