#include "auth/login_throttle.h"

#include "base/utf8.h"

#include <algorithm>

namespace korvel::auth {
namespace {
// Names longer than any real one are cut, so a guesser cannot grow the
// table with huge keys.
constexpr size_t kLongestName = 256;
constexpr size_t kSweepEvery = 1024;
}  // namespace

std::string LoginThrottle::user_key(std::string_view address, std::string_view username) {
  std::string name(text::trim_space(username).substr(0, kLongestName));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string key(address);
  key += '\n';
  key += name;
  return key;
}

size_t LoginThrottle::recent(std::unordered_map<std::string, Failures>& map, const std::string& key,
                             Clock::time_point now) {
  auto it = map.find(key);
  if (it == map.end()) return 0;
  Failures& f = it->second;
  while (!f.empty() && now - f.front() >= options_.window) f.pop_front();
  if (f.empty()) {
    map.erase(it);
    return 0;
  }
  return f.size();
}

void LoginThrottle::add(std::unordered_map<std::string, Failures>& map, const std::string& key, size_t keep,
                        Clock::time_point now) {
  Failures& f = map[key];
  f.push_back(now);
  // Only the latest `keep` failures can decide a refusal.
  while (f.size() > keep) f.pop_front();
}

void LoginThrottle::sweep(Clock::time_point now) {
  for (auto* map : {&by_address_, &by_user_}) {
    for (auto it = map->begin(); it != map->end();) {
      if (it->second.empty() || now - it->second.back() >= options_.window) it = map->erase(it);
      else ++it;
    }
  }
}

bool LoginThrottle::blocked(std::string_view address, std::string_view username, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  bool refused = recent(by_address_, std::string(address), now) >= options_.max_per_address ||
                 recent(by_user_, user_key(address, username), now) >= options_.max_per_user;
  if (refused) limited_.fetch_add(1, std::memory_order_relaxed);
  return refused;
}

void LoginThrottle::record_failure(std::string_view address, std::string_view username, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  add(by_address_, std::string(address), options_.max_per_address, now);
  add(by_user_, user_key(address, username), options_.max_per_user, now);
  if (++records_since_sweep_ >= kSweepEvery) {
    records_since_sweep_ = 0;
    sweep(now);
  }
}

void LoginThrottle::record_success(std::string_view address, std::string_view username) {
  std::lock_guard lock(mutex_);
  by_user_.erase(user_key(address, username));
}

size_t LoginThrottle::tracked() {
  std::lock_guard lock(mutex_);
  return by_address_.size() + by_user_.size();
}

LoginThrottle::Options login_throttle_options(const Settings& settings) {
  LoginThrottle::Options o;
  o.max_per_address = static_cast<size_t>(settings.login_max_failures_per_address);
  o.max_per_user = static_cast<size_t>(settings.login_max_failures_per_user);
  o.window = std::chrono::seconds(settings.login_failure_window_seconds);
  return o;
}

}  // namespace korvel::auth
