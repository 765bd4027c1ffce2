#pragma once
// At most a few statements at a time on a database server's processors.
//
// A database busy with more statements than it has processors serves none
// of them faster: they take turns, and which one waits longest is left to
// the operating system's scheduler, so the slowest answers grow long. The
// gate lets `limit` statements run and queues the rest in order. A
// statement that runs longer than `long_after` stops counting: it waits on
// something other than the processor (a lock, the disk, a large result),
// and must not hold back short ones behind it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <memory>
#include <mutex>

namespace korvel::db {

// How long a statement counts against the limit of the gate it passed.
inline constexpr std::chrono::milliseconds kStatementCountsFor{50};

class StatementGate {
 public:
  using Clock = std::chrono::steady_clock;

  StatementGate(size_t limit, std::chrono::milliseconds long_after);

  // Held while one statement runs.
  class Pass {
   public:
    Pass() = default;
    Pass(Pass&& other) noexcept : gate_(other.gate_), slot_(other.slot_) { other.gate_ = nullptr; }
    Pass& operator=(Pass&&) = delete;
    ~Pass();

   private:
    friend class StatementGate;
    Pass(StatementGate* gate, std::list<Clock::time_point>::iterator slot) : gate_(gate), slot_(slot) {}
    StatementGate* gate_ = nullptr;
    std::list<Clock::time_point>::iterator slot_;
  };

  // Waits until fewer than `limit` counted statements run, then counts the
  // caller's. With a limit of 0 it never waits.
  Pass enter();

  // Statements running and counted now, and callers waiting: for tests.
  size_t counted() const;
  size_t waiting() const;

 private:
  size_t counted_locked(Clock::time_point now) const;
  Pass admit_locked();
  void leave(std::list<Clock::time_point>::iterator slot);

  const size_t limit_;
  const std::chrono::milliseconds long_after_;
  mutable std::mutex mutex_;
  std::list<Clock::time_point> running_;      // start times, oldest first
  std::deque<std::condition_variable*> queue_;  // the waiting, first come first
};

// Passes a gate that may be absent (no limit): an empty pass.
inline StatementGate::Pass enter(StatementGate* gate) { return gate ? gate->enter() : StatementGate::Pass{}; }

}  // namespace korvel::db
