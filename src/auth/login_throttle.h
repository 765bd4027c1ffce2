#pragma once
#include "base/settings.h"
// Counts failed logins per client address and per user name from one
// address over a sliding window, so that password guessing is refused
// with 429 long before it can get anywhere. A successful login clears the
// count of that name from that address (not the address's own count, or
// one known password would reset guessing at every other name).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvel::auth {

class LoginThrottle {
 public:
  struct Options {
    size_t max_per_address = 30;
    size_t max_per_user = 10;
    std::chrono::seconds window{300};
  };
  using Clock = std::chrono::steady_clock;

  explicit LoginThrottle(Options options) : options_(options) {}

  // Whether a login for username from address is refused now; each true
  // answer is counted in limited().
  bool blocked(std::string_view address, std::string_view username, Clock::time_point now = Clock::now());
  void record_failure(std::string_view address, std::string_view username, Clock::time_point now = Clock::now());
  void record_success(std::string_view address, std::string_view username);

  const Options& options() const { return options_; }
  // Logins refused since start (for /metrics).
  uint64_t limited() const { return limited_.load(std::memory_order_relaxed); }
  // Addresses and names being counted (entries are dropped a while after
  // their window has passed).
  size_t tracked();

 private:
  using Failures = std::deque<Clock::time_point>;
  static std::string user_key(std::string_view address, std::string_view username);
  size_t recent(std::unordered_map<std::string, Failures>& map, const std::string& key, Clock::time_point now);
  void add(std::unordered_map<std::string, Failures>& map, const std::string& key, size_t keep,
           Clock::time_point now);
  void sweep(Clock::time_point now);

  Options options_;
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> by_address_;
  std::unordered_map<std::string, Failures> by_user_;
  size_t records_since_sweep_ = 0;
  std::atomic<uint64_t> limited_{0};
};

// LOGIN_MAX_FAILURES_PER_ADDRESS (30), LOGIN_MAX_FAILURES_PER_USER (10),
// LOGIN_FAILURE_WINDOW_SECONDS (300).
LoginThrottle::Options login_throttle_options(const Settings& settings);

}  // namespace korvel::auth
