#pragma once
// The password policy for passwords that users choose themselves.
#include <optional>
#include <string>
#include <string_view>

namespace korvel::users {

// The candidate is trimmed, then tested: at least 8 bytes, a letter A-Z, a
// letter a-z, a digit, and a character outside those (a blank or a
// non-ASCII letter counts). The password is stored untrimmed, so it must
// also fit bcrypt's 72 bytes as given. Returns the first failing rule's
// text, or nullopt when the candidate passes.
std::optional<std::string> ValidatePassword(std::string_view candidate);

}  // namespace korvel::users
