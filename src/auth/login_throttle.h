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
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvel::auth {

class LoginThrottle {
 public:
  struct Options {
    size_t max_per_address = 30;
    size_t max_per_user = 10;
    std::chrono::seconds window{300};
    // Several instances add up their failures (auth/shared_login_failures.h).
    bool shared = false;
  };

  // With sharing, the counts of every instance as last read from the
  // database decide, plus this instance's failures not yet in that read;
  // while the database cannot be read, this instance's own counts decide.
  struct SharedCounts {
    std::unordered_map<std::string, size_t> by_address;
    std::unordered_map<std::string, size_t> by_user;  // by user_key()
  };
  // What one round writes: new failures per user name from an address
  // (name_cleared: failures a later successful login of that name cleared,
  // still counted for the address), and the names whose successful login
  // clears their earlier failures.
  struct Batch {
    struct Row {
      std::string address, username;
      size_t failures = 0;
      bool name_cleared = false;
    };
    struct Key {
      std::string address, username;
    };
    std::vector<Row> rows;
    std::vector<Key> clears;
    bool empty() const { return rows.empty() && clears.empty(); }
  };
  using Clock = std::chrono::steady_clock;

  explicit LoginThrottle(Options options) : options_(options) {}

  // Whether a login for username from address is refused now; each true
  // answer is counted in limited().
  bool blocked(std::string_view address, std::string_view username, Clock::time_point now = Clock::now());
  void record_failure(std::string_view address, std::string_view username, Clock::time_point now = Clock::now());
  void record_success(std::string_view address, std::string_view username);

  // Starts a round: hands over what the shared counts have not seen yet.
  Batch begin_round();
  // Ends it: with the counts read after writing the batch, those decide;
  // without (the database failed) the batch waits for the next round and
  // this instance's own counts decide meanwhile.
  void end_round(std::optional<SharedCounts> counts);

  // How a user name from an address is counted: "address\nname", the name
  // trimmed, lower-cased and cut to a sane length.
  static std::string user_key(std::string_view address, std::string_view username);

  const Options& options() const { return options_; }
  // Logins refused since start (for /metrics).
  uint64_t limited() const { return limited_.load(std::memory_order_relaxed); }
  // Addresses and names being counted (entries are dropped a while after
  // their window has passed).
  size_t tracked();

 private:
  using Failures = std::deque<Clock::time_point>;
  // Failures of one name from one address not yet in the shared counts;
  // `cleared` of them came before a successful login of that name.
  struct Unshared {
    size_t failures = 0, cleared = 0;
  };
  struct UnsharedSet {
    std::unordered_map<std::string, Unshared> by_user;
    std::unordered_map<std::string, size_t> by_address;
    std::unordered_set<std::string> clears;
  };
  size_t shared_count(bool by_address, const std::string& key) const;
  size_t recent(std::unordered_map<std::string, Failures>& map, const std::string& key, Clock::time_point now);
  void add(std::unordered_map<std::string, Failures>& map, const std::string& key, size_t keep,
           Clock::time_point now);
  void sweep(Clock::time_point now);

  Options options_;
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> by_address_;
  std::unordered_map<std::string, Failures> by_user_;
  size_t records_since_sweep_ = 0;
  UnsharedSet pending_;   // since the current round began
  UnsharedSet in_round_;  // handed to the current round
  SharedCounts shared_;
  bool shared_valid_ = false;
  std::atomic<uint64_t> limited_{0};
};

// LOGIN_MAX_FAILURES_PER_ADDRESS (30), LOGIN_MAX_FAILURES_PER_USER (10),
// LOGIN_FAILURE_WINDOW_SECONDS (300).
LoginThrottle::Options login_throttle_options(const Settings& settings);

}  // namespace korvel::auth
