/*
 * Rate-limits a repeating log line: under one mutex, log() either writes through emit() or counts,
 * and flush() writes what is still held.
 */
#include "base/throttled_log.h"

#include "base/log.h"

namespace korvel::logging {

void ThrottledLine::emit(std::string_view text) {
  if (held_ > 0) line(fmt::format("{} (+{} more)", text, held_));
  else line(text);
  held_ = 0;
  last_ = std::chrono::steady_clock::now();
  logged_ = true;
}

void ThrottledLine::log(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!logged_ || std::chrono::steady_clock::now() - last_ >= period_) return emit(text);
  ++held_;
  last_line_ = text;
}

void ThrottledLine::flush() {
  std::lock_guard lock(mutex_);
  if (held_ == 0) return;
  // Three held lines give the last text with (+2 more); a single one goes out without a suffix.
  --held_;  // the line written now is one of them
  emit(last_line_);
}

uint64_t ThrottledLine::held_back() const {
  std::lock_guard lock(mutex_);
  return held_;
}

}  // namespace korvel::logging
