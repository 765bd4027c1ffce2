/*
 * A sink installed for the object's lifetime sorts log lines into an error list and an output
 * list; the mutex lets other threads log while the test reads copies.
 */
#pragma once
// Captures what the service logs while a test runs.
#include "base/log.h"

#include <mutex>
#include <string>
#include <vector>

namespace korvel::testing {

class CaptureLog {
 public:
  CaptureLog() {
    logging::set_sink_for_tests([this](logging::Stream s, std::string_view line) {
      std::lock_guard lock(mutex_);
      (s == logging::Stream::Err ? err_ : out_).emplace_back(line);
    });
  }
  ~CaptureLog() { logging::set_sink_for_tests(nullptr); }

  std::vector<std::string> err() {
    std::lock_guard lock(mutex_);
    return err_;
  }
  std::vector<std::string> out() {
    std::lock_guard lock(mutex_);
    return out_;
  }
  // err() takes the lock itself; holding the non-recursive mutex here too would deadlock.
  bool has_err(std::string_view needle) {
    for (const auto& l : err())
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> err_, out_;
};

}  // namespace korvel::testing
