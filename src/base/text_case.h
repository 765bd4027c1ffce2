#pragma once
// Case mapping that does not depend on the process locale or on Turkish
// rules: the plain Unicode mapping (i becomes I, never the dotted İ).
#include <string>
#include <string_view>

namespace korvel::text {

std::string to_upper(std::string_view s);

}  // namespace korvel::text
