#include "db/statement_gate.h"

namespace korvel::db {

StatementGate::StatementGate(size_t limit, std::chrono::milliseconds long_after)
    : limit_(limit), long_after_(long_after) {}

StatementGate::Pass::~Pass() {
  if (gate_) gate_->leave(slot_);
}

size_t StatementGate::counted_locked(Clock::time_point now) const {
  // Oldest first: the long-running ones are at the front.
  size_t counted = running_.size();
  for (auto start : running_) {
    if (now - start < long_after_) break;
    --counted;
  }
  return counted;
}

size_t StatementGate::counted() const {
  std::lock_guard lock(mutex_);
  return counted_locked(Clock::now());
}

size_t StatementGate::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

StatementGate::Pass StatementGate::enter() {
  if (limit_ == 0) return Pass{};
  std::unique_lock lock(mutex_);
  if (queue_.empty() && counted_locked(Clock::now()) < limit_) return admit_locked();
  // In line. Only the first in line is ever woken (by a statement that
  // ends, or when the oldest counted one stops counting), so a freed place
  // wakes one thread, not every waiting one.
  std::condition_variable turn;
  queue_.push_back(&turn);
  while (true) {
    auto now = Clock::now();
    if (queue_.front() == &turn) {
      if (counted_locked(now) < limit_) break;
      auto oldest_counted = running_.begin();
      while (now - *oldest_counted >= long_after_) ++oldest_counted;
      turn.wait_until(lock, *oldest_counted + long_after_);
    } else {
      turn.wait(lock);
    }
  }
  queue_.pop_front();
  Pass pass = admit_locked();
  // The next in line may find a place too.
  if (!queue_.empty()) queue_.front()->notify_one();
  return pass;
}

StatementGate::Pass StatementGate::admit_locked() {
  running_.push_back(Clock::now());
  return Pass{this, std::prev(running_.end())};
}

void StatementGate::leave(std::list<Clock::time_point>::iterator slot) {
  std::lock_guard lock(mutex_);
  running_.erase(slot);
  if (!queue_.empty()) queue_.front()->notify_one();
}

}  // namespace korvel::db
