#pragma once
// The running build, as `git describe` named it when it was built.
#include <string_view>

namespace korvel::app {

std::string_view BuildVersion();

}  // namespace korvel::app
