#pragma once
// Reading request parameters the same way in every handler.
#include "http/message.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel::http {

// A decimal integer with an optional sign ("+3", "-1", "42") and nothing
// else; nullopt for empty text, other characters or overflow.
std::optional<int64_t> parse_int64(std::string_view text);

// The path variable name of the matched route as an integer id.
std::optional<int64_t> path_int64(const Request& req, std::string_view name);

}  // namespace korvel::http
