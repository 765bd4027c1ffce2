#pragma once
// A small connection pool shared by both database adapters: at most
// max_open connections (0: no limit), at most max_idle kept idle, and idle
// connections retired after max_idle_time or once older than max_lifetime.
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "db/result.h"

namespace korvel::db {

struct PoolStats {
  int in_use = 0;
  int idle = 0;
  uint64_t waits = 0;  // since start
};

struct PoolOptions {
  int max_open = 0;
  int max_idle = 2;
  std::chrono::seconds max_lifetime{0};   // 0: no limit
  std::chrono::seconds max_idle_time{0};  // 0: no limit
  // How long acquire() waits for a connection when max_open are in use.
  std::chrono::milliseconds max_wait{30000};
};

template <typename Conn>
class Pool {
  using Clock = std::chrono::steady_clock;
  struct Idle {
    std::unique_ptr<Conn> conn;
    Clock::time_point created;
    Clock::time_point returned;
  };

 public:
  using Factory = std::function<std::unique_ptr<Conn>()>;

  // A connection on loan; returned to the pool when the lease ends, or
  // closed when it was marked broken.
  class Lease {
   public:
    Lease(Pool* pool, std::unique_ptr<Conn> conn, Clock::time_point created)
        : pool_(pool), conn_(std::move(conn)), created_(created) {}
    Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(std::move(o.conn_)), created_(o.created_), broken_(o.broken_) {
      o.pool_ = nullptr;
    }
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (pool_) pool_->release(std::move(conn_), created_, broken_);
    }
    Conn& operator*() { return *conn_; }
    Conn* operator->() { return conn_.get(); }
    void mark_broken() { broken_ = true; }

   private:
    Pool* pool_;
    std::unique_ptr<Conn> conn_;
    Clock::time_point created_;
    bool broken_ = false;
  };

  Pool(Factory factory, PoolOptions options) : factory_(std::move(factory)), options_(options) {}

  Lease acquire() { return acquire(true); }
  // A newly opened connection, never an idle one (within max_open).
  Lease acquire_new() { return acquire(false); }

  // Runs run(lease) on a pooled connection. When the connection itself
  // failed under it (the server restarted or ended the session while the
  // connection sat idle), run is repeated once on a newly opened connection,
  // so a database restart costs no request. Only for statements that may
  // run twice: reads, never a transaction.
  template <typename Run>
  auto run_retrying_lost_connection(Run&& run) {
    for (int attempt = 0;; ++attempt) {
      Lease lease = attempt == 0 ? acquire() : acquire_new();
      try {
        return run(lease);
      } catch (const DbError& e) {
        bool lost = !lease->healthy() || e.sqlstate.starts_with("08");  // 08: connection exception
        if (lost) lease.mark_broken();
        if (!lost || attempt > 0) throw;
      } catch (...) {
        if (!lease->healthy()) lease.mark_broken();
        throw;
      }
    }
  }

  int open_connections() {
    std::lock_guard lock(mutex_);
    return open_;
  }

  // For monitoring: connections lent out, kept idle, and how often a
  // caller had to wait because every connection was in use.
  PoolStats stats() {
    std::lock_guard lock(mutex_);
    int idle = static_cast<int>(idle_.size());
    return PoolStats{open_ - idle, idle, waits_};
  }

 private:
  Lease acquire(bool reuse_idle) {
    std::unique_lock lock(mutex_);
    while (true) {
      auto now = Clock::now();
      while (reuse_idle && !idle_.empty()) {
        Idle slot = std::move(idle_.back());
        idle_.pop_back();
        if (expired(slot, now) || !slot.conn->healthy()) {
          --open_;
          continue;
        }
        return Lease(this, std::move(slot.conn), slot.created);
      }
      if (options_.max_open <= 0 || open_ < options_.max_open) break;
      // With every connection open, a new one takes the place of an idle
      // one, which is closed.
      if (!reuse_idle && !idle_.empty()) {
        idle_.pop_front();
        --open_;
        continue;
      }
      // A request that waits this long would rather fail than hang: every
      // connection is busy, or a caller holds one while asking for another.
      ++waits_;
      if (available_.wait_for(lock, options_.max_wait) == std::cv_status::timeout)
        throw DbError("all database connections are busy");
    }
    ++open_;
    lock.unlock();
    try {
      return Lease(this, factory_(), Clock::now());
    } catch (...) {
      lock.lock();
      --open_;
      available_.notify_one();
      throw;
    }
  }

  bool expired(const Idle& slot, Clock::time_point now) const {
    if (options_.max_lifetime.count() > 0 && now - slot.created >= options_.max_lifetime) return true;
    if (options_.max_idle_time.count() > 0 && now - slot.returned >= options_.max_idle_time) return true;
    return false;
  }

  void release(std::unique_ptr<Conn> conn, Clock::time_point created, bool broken) {
    std::unique_ptr<Conn> to_close;
    {
      std::lock_guard lock(mutex_);
      if (broken || !conn || static_cast<int>(idle_.size()) >= options_.max_idle) {
        to_close = std::move(conn);
        --open_;
      } else {
        idle_.push_back(Idle{std::move(conn), created, Clock::now()});
      }
    }
    available_.notify_one();
  }

  Factory factory_;
  PoolOptions options_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<Idle> idle_;
  int open_ = 0;
  uint64_t waits_ = 0;
};

}  // namespace korvel::db
