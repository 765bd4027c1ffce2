#include "users/password_policy.h"

#include <gtest/gtest.h>

namespace korvel::users {
namespace {

TEST(PasswordPolicy, FirstFailingRuleGivesTheText) {
  const std::string ok;
  const std::string len = "Parola en az 8 karakter olmalı", upper = "Parola en az 1 büyük harf içermeli",
                    lower = "Parola en az 1 küçük harf içermeli", digit = "Parola en az 1 rakam içermeli",
                    special = "Parola en az 1 özel karakter içermeli", too_long = "Parola en fazla 72 bayt olabilir";
  const std::string max = "Aa1!" + std::string(68, 'x');  // 72 bytes
  struct Case {
    std::string candidate, error;
  } cases[] = {
      {"ab", len},                     // short wins over everything it lacks
      {"  Ab1!xy  ", len},             // blanks do not count toward the length
      {"abcdefg1!", upper},
      {"ABCDEFG1!", lower},
      {"Abcdefgh!", digit},
      {"Abcdefg1", special},
      {" Abcdefg1 ", special},         // surrounding blanks are trimmed first
      {"Abc defg1", ok},               // an inner blank is a special character
      {"Abcdefg1ş", ok},               // so is a Turkish letter
      {"Şifre1234", upper},            // Ş is not A-Z
      {"ŞŞŞŞ", upper},                 // 8 bytes although 4 letters
      {max, ok},
      {max + "x", too_long},
      {" " + max, too_long},           // stored with its blanks, so they count here
  };
  for (const auto& c : cases) EXPECT_EQ(ValidatePassword(c.candidate).value_or(""), c.error) << c.candidate;
}

}  // namespace
}  // namespace korvel::users
