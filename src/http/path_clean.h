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

// A decoded path in the form it may take in a Location header: every byte
// outside the characters a URL path may carry as they are is
// percent-encoded, so control characters can never reach a header.
std::string escape_path(std::string_view decoded);

}  // namespace korvel::http
