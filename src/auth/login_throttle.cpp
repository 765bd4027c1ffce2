/*
 * Limits login attempts by counting recent failures per address and per address and name together.
 * Each failure goes into local time queues; with sharing on, it is also collected in pending_.
 * begin_round moves pending_ to in_round_ and returns it as a batch, and end_round either installs
 * fresh shared counts or puts the round back. blocked adds up the shared, pending and in-round
 * numbers, or uses the local queues while no valid shared counts exist. One mutex guards all of
 * this state.
 */
#include "auth/login_throttle.h"

#include "base/utf8.h"

#include <algorithm>

namespace korvel::auth {
namespace {
// Names longer than any real one are cut, so a guesser cannot grow the
// table with huge keys.
constexpr size_t kLongestName = 256;
// Sweeping once per 1024 recorded failures spreads the cost of a full scan. Without it, keys that
// are never asked about again would stay in the maps.
constexpr size_t kSweepEvery = 1024;
// Names from addresses waiting for the shared counts at most (while the
// database is away); further ones are counted by this instance alone.
constexpr size_t kMostUnshared = 100000;

// Looks up without inserting, unlike operator[], so it works on const maps and queries do not grow
// them.
template <typename Map>
auto value_or_zero(const Map& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? typename Map::mapped_type{} : it->second;
}
}  // namespace

// Blanks are trimmed before the cut, so they use up none of the length limit. Address "A" with
// name " Bob " gives "A\nbob"; begin_round splits at the first line break, so the address must not
// contain one.
std::string LoginThrottle::user_key(std::string_view address, std::string_view username) {
  std::string name(text::trim_space(username).substr(0, kLongestName));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string key(address);
  key += '\n';
  key += name;
  return key;
}

// Drops expired failures from the front, relying on them being queued in time order. A failure
// exactly one window old no longer counts. The emptied key is erased, after which f must not be
// used.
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

// With a limit of 5, a sixth failure pushes out the oldest; the five left still reach the limit
// and are the last to expire.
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
      // The back is the newest failure, so once it has expired the whole queue has. The empty test
      // must come first, as back() on an empty queue is undefined.
      if (it->second.empty() || now - it->second.back() >= options_.window) it = map->erase(it);
      else ++it;
    }
  }
}

bool LoginThrottle::blocked(std::string_view address, std::string_view username, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  std::string address_key(address), name_key = user_key(address, username);
  bool shared = options_.shared && shared_valid_;
  size_t by_address = shared ? shared_count(true, address_key) : recent(by_address_, address_key, now);
  size_t by_name = shared ? shared_count(false, name_key) : recent(by_user_, name_key, now);
  bool refused = by_address >= options_.max_per_address || by_name >= options_.max_per_user;
  if (refused) limited_.fetch_add(1, std::memory_order_relaxed);
  return refused;
}

// The local queues are filled even with sharing on, so blocked can fall back on them when a round
// fails.
void LoginThrottle::record_failure(std::string_view address, std::string_view username, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  add(by_address_, std::string(address), options_.max_per_address, now);
  std::string key = user_key(address, username);
  add(by_user_, key, options_.max_per_user, now);
  // At the cap, names already waiting still count up; only new ones are kept out of the shared
  // counts.
  if (options_.shared && (pending_.by_user.size() < kMostUnshared || pending_.by_user.contains(key))) {
    ++pending_.by_user[key].failures;
    ++pending_.by_address[std::string(address)];
  }
  if (++records_since_sweep_ >= kSweepEvery) {
    records_since_sweep_ = 0;
    sweep(now);
  }
}

// Clears the failures of this address and name together. The address's own count stays, so one
// successful login does not reset guesses at other names.
void LoginThrottle::record_success(std::string_view address, std::string_view username) {
  std::lock_guard lock(mutex_);
  std::string key = user_key(address, username);
  by_user_.erase(key);
  if (!options_.shared) return;
  shared_.by_user.erase(key);
  // Failures are marked as cleared, not deleted, so the next batch still reports them. Three
  // failures, a login and two more give failures 5 and cleared 3, which counts as 2.
  for (auto* set : {&pending_, &in_round_})
    if (auto it = set->by_user.find(key); it != set->by_user.end()) it->second.cleared = it->second.failures;
  pending_.clears.insert(std::move(key));
}

// Takes no lock itself; the caller must hold mutex_.
size_t LoginThrottle::shared_count(bool by_address, const std::string& key) const {
  if (by_address)
    return value_or_zero(shared_.by_address, key) + value_or_zero(pending_.by_address, key) +
           value_or_zero(in_round_.by_address, key);
  auto unshared = [&](const UnsharedSet& s) {
    Unshared u = value_or_zero(s.by_user, key);
    return u.failures - u.cleared;
  };
  return value_or_zero(shared_.by_user, key) + unshared(pending_) + unshared(in_round_);
}

LoginThrottle::Batch LoginThrottle::begin_round() {
  std::lock_guard lock(mutex_);
  // The moved entries stay visible to shared_count through in_round_, so a running round does not
  // lower anyone's count. Each round must reach end_round before the next begins, or this
  // assignment overwrites it.
  in_round_ = std::move(pending_);
  pending_ = {};
  auto split = [](const std::string& key) {
    size_t nl = key.find('\n');
    return Batch::Key{key.substr(0, nl), key.substr(nl + 1)};
  };
  Batch b;
  for (const auto& [key, u] : in_round_.by_user) {
    Batch::Key k = split(key);
    // One name can yield two rows: failures 5 and cleared 3 give a row of 2 still counting and a
    // row of 3 marked cleared.
    if (u.failures > u.cleared) b.rows.push_back({k.address, k.username, u.failures - u.cleared, false});
    if (u.cleared > 0) b.rows.push_back({k.address, k.username, u.cleared, true});
  }
  for (const auto& key : in_round_.clears) b.clears.push_back(split(key));
  return b;
}

// Without counts, the round is merged back into pending_ and blocked returns to the local queues.
// With counts, the round is dropped, since adding it to the new totals would count it twice.
void LoginThrottle::end_round(std::optional<SharedCounts> counts) {
  std::lock_guard lock(mutex_);
  if (counts) {
    shared_ = std::move(*counts);
    // Cleared by a login after the counts were read.
    for (const auto& key : pending_.clears) shared_.by_user.erase(key);
    shared_valid_ = true;
  } else {
    // The round's failures and clears wait for the next one.
    for (const auto& [key, u] : in_round_.by_user) {
      Unshared& p = pending_.by_user[key];
      p.cleared += u.cleared;  // a login during the round has set it to all
      p.failures += u.failures;
    }
    for (const auto& [address, n] : in_round_.by_address) pending_.by_address[address] += n;
    pending_.clears.insert(in_round_.clears.begin(), in_round_.clears.end());
    shared_ = {};
    shared_valid_ = false;
  }
  in_round_ = {};
}

// Counts keys in the local maps, including expired ones not yet swept.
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
