/*
 * Checks a candidate password rule by rule and returns the text of the first one it breaks, so the
 * order of the checks decides which message the user sees. The character rules read a trimmed
 * view, while the upper limit measures the input as given.
 */
#include "users/password_policy.h"

#include "base/utf8.h"

#include <algorithm>

namespace korvel::users {

std::optional<std::string> ValidatePassword(std::string_view candidate) {
  std::string_view p = text::trim_space(candidate);
  auto any = [&](auto pred) { return std::any_of(p.begin(), p.end(), [&](char c) { return pred(static_cast<unsigned char>(c)); }); };
  auto upper = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  // Length counts bytes: "Abcde1ş" is 6 + 2 = 8 and gets past this line.
  if (p.size() < 8) return "Parola en az 8 karakter olmalı";
  if (!any(upper)) return "Parola en az 1 büyük harf içermeli";
  if (!any(lower)) return "Parola en az 1 küçük harf içermeli";
  if (!any(digit)) return "Parola en az 1 rakam içermeli";
  if (!any([&](unsigned char c) { return !upper(c) && !lower(c) && !digit(c); }))
    return "Parola en az 1 özel karakter içermeli";
  // bcrypt reads at most 72 bytes: a longer password could not be stored.
  if (candidate.size() > 72) return "Parola en fazla 72 bayt olabilir";
  return std::nullopt;
}

}  // namespace korvel::users
