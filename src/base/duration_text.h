#pragma once
#include <chrono>
#include <string>

namespace korvel::text {

// A duration as the log shows it: "350µs", "1.2345ms", "2.001s", "1m2.5s".
std::string duration_text(std::chrono::nanoseconds d);

}  // namespace korvel::text
