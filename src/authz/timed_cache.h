#pragma once
// A map whose entries live a fixed time, shared by every request thread.
// The authorisation caches (route decisions, market codes) and the
// customer list (finance/customer_list_cache.h) are built on it; what
// keeps them fresh:
//   - an entry expires `ttl` after its read began, so a change that reaches
//     no invalidation is seen after at most ttl;
//   - ClearAll drops everything at once (an administrator's save, a
//     database notification);
//   - while the cache is not usable (SetUsable(false): the notification
//     connection is down) nothing is found and nothing is stored.
// A read that began before a ClearAll must not store what it read: the
// generation taken before the read tells Store whether a clear came
// in between.
#include "base/metrics.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace korvel::authz {

struct CacheLimits {
  std::chrono::milliseconds ttl{1000};  // 0: nothing is ever stored
  size_t max_entries = 10000;
};

inline constexpr std::string_view kCacheHits = "korvel_authz_cache_hits_total";
inline constexpr std::string_view kCacheHitsHelp = "Authorisation look-ups answered from the cache, by cache.";
inline constexpr std::string_view kCacheMisses = "korvel_authz_cache_misses_total";
inline constexpr std::string_view kCacheMissesHelp = "Authorisation look-ups that read the database, by cache.";

// The counters a cache's look-ups are counted in, with the "cache" label.
struct CacheCounters {
  std::string_view hits = kCacheHits, hits_help = kCacheHitsHelp;
  std::string_view misses = kCacheMisses, misses_help = kCacheMissesHelp;
};

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class TimedCache {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // name: the "cache" label of the hit and miss counters. now: where the
  // time comes from (tests move it by hand).
  explicit TimedCache(std::string name, CacheLimits limits = {}, CacheCounters counters = {}, Now now = Clock::now)
      : name_(std::move(name)), counters_(counters), now_(std::move(now)), limits_(limits) {}

  void Configure(CacheLimits limits) {
    std::unique_lock lock(mutex_);
    limits_ = limits;
    entries_.clear();
    generation_.fetch_add(1);
  }

  // The value stored for key, unless it expired or the cache is not
  // usable. Counts a hit or a miss.
  std::optional<Value> Find(const Key& key) {
    std::optional<Value> found;
    if (usable_.load()) {
      std::shared_lock lock(mutex_);
      if (auto it = entries_.find(key); it != entries_.end() && now_() < it->second.expires) found = it->second.value;
    }
    metrics::inc(found ? counters_.hits : counters_.misses, found ? counters_.hits_help : counters_.misses_help,
                 {{"cache", name_}});
    return found;
  }

  // What a reader takes before it reads the database: its Store is
  // dropped when a clear came after.
  struct Ticket {
    uint64_t generation;
    Clock::time_point read_at;
  };
  Ticket BeginRead() const { return {generation_.load(), now_()}; }

  // Keeps value for key until ttl after the read began. A full cache is
  // emptied first: with entries living one second at most, a full cache
  // holds mostly what the next second will not ask for again.
  void Store(const Key& key, Value value, const Ticket& ticket) {
    if (!usable_.load()) return;
    std::unique_lock lock(mutex_);
    if (limits_.ttl.count() <= 0 || limits_.max_entries == 0) return;
    if (ticket.generation != generation_.load()) return;
    if (entries_.size() >= limits_.max_entries && !entries_.count(key)) entries_.clear();
    entries_.insert_or_assign(key, Entry{std::move(value), ticket.read_at + limits_.ttl});
  }

  // The value kept for key, else what read() gives, kept from the moment
  // the read began. read runs without a lock: two simultaneous misses both
  // read and the later store wins. A read that throws keeps nothing.
  template <typename Read>
  Value FindOrRead(const Key& key, Read&& read) {
    if (auto kept = Find(key)) return std::move(*kept);
    auto ticket = BeginRead();
    Value value = read();
    Store(key, value, ticket);
    return value;
  }

  // Drops one entry; reads begun before it store nothing.
  void Erase(const Key& key) {
    std::unique_lock lock(mutex_);
    entries_.erase(key);
    generation_.fetch_add(1);
  }

  void ClearAll() {
    std::unique_lock lock(mutex_);
    entries_.clear();
    generation_.fetch_add(1);
  }

  // false: everything is dropped and the cache answers nothing until true.
  // Either way reads begun before store nothing: what they read may predate
  // the moment the cache became trustworthy again.
  void SetUsable(bool usable) {
    if (!usable) usable_.store(false);
    ClearAll();
    if (usable) usable_.store(true);
  }
  bool Usable() const { return usable_.load(); }

  size_t Size() {
    std::shared_lock lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    Value value;
    Clock::time_point expires;
  };

  const std::string name_;
  const CacheCounters counters_;
  const Now now_;
  std::shared_mutex mutex_;
  CacheLimits limits_;
  std::unordered_map<Key, Entry, Hash> entries_;
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> usable_{true};
};

}  // namespace korvel::authz
