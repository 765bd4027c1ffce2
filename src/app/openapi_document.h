#pragma once
// api/openapi.json, compiled into the binary (see CMake) and served as it is.
#include <string_view>

namespace korvel::app {

std::string_view OpenApiDocument();

}  // namespace korvel::app
