#pragma once
#include <string>
#include <string_view>

namespace korvel::http {

// Lexical clean-up of a slash-separated path: repeated slashes collapse,
// "." segments go, ".." removes the segment before it and never climbs above
// the root; the result has no trailing slash (except "/" itself). An empty
// path gives ".", a rooted one stays rooted.
std::string clean_path(std::string_view p);

// The router's form: rooted, cleaned, and a trailing slash kept when the
// original had one.
std::string clean_route_path(std::string_view p);

}  // namespace korvel::http
