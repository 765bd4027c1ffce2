#pragma once
// A failure that repeats for every item (each entry while the database is
// down) would otherwise write a line per item: millions in a minute. A
// ThrottledLine writes the first line at once and then at most one line per
// period, carrying how many it held back since the last one.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace korvel::logging {

class ThrottledLine {
 public:
  explicit ThrottledLine(std::chrono::milliseconds period = std::chrono::seconds(1)) : period_(period) {}

  // Logs the line now, or counts it when a line went out less than a period
  // ago; the next line that goes out says "(+N more)".
  void log(std::string_view line);
  // Writes the last held-back line with its count, if any (when things
  // have gone quiet, so the count is not left unsaid).
  void flush();
  // How many lines were held back since the last line went out.
  uint64_t held_back() const;

 private:
  void emit(std::string_view line);  // mutex_ held

  const std::chrono::milliseconds period_;
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
  bool logged_ = false;
  uint64_t held_ = 0;
  std::string last_line_;
};

}  // namespace korvel::logging
