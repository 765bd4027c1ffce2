#pragma once
#include <chrono>
#include <string>

namespace korvel::http {

// A duration as the log shows it: "350µs", "1.2345ms", "2.001s", "1m2.5s".
std::string duration_text(std::chrono::nanoseconds d);

// The host part of "host:port" ("[::1]:80" gives "::1"); the whole text
// when it cannot be split.
std::string host_of(const std::string& remote_addr);

}  // namespace korvel::http
