#pragma once
// Pieces of URLs and socket addresses, shared by the HTTP layer and the
// code that builds or logs them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::text {

// Percent-decoding; returns nullopt for a malformed escape.
std::optional<std::string> percent_decode(std::string_view s, bool plus_is_space);
// Parses a query string into name/value pairs in order, skipping malformed pairs.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view raw);

// The host part of "host:port" ("[::1]:80" gives "::1"); the whole text
// when it cannot be split.
std::string host_of(const std::string& remote_addr);

}  // namespace korvel::text
