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
  return static_cast<size_t>(next_ticket_ - serving_);
}

StatementGate::Pass StatementGate::enter() {
  if (limit_ == 0) return Pass{};
  std::unique_lock lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  while (true) {
    auto now = Clock::now();
    if (ticket == serving_ && counted_locked(now) < limit_) break;
    if (ticket != serving_) {
      turn_.wait(lock);
      continue;
    }
    // First in line: the next statement to stop counting frees a place
    // too, without telling anyone.
    auto oldest_counted = running_.begin();
    while (oldest_counted != running_.end() && now - *oldest_counted >= long_after_) ++oldest_counted;
    turn_.wait_until(lock, *oldest_counted + long_after_);
  }
  ++serving_;
  running_.push_back(Clock::now());
  auto slot = std::prev(running_.end());
  lock.unlock();
  turn_.notify_all();  // the next in line may go too
  return Pass{this, slot};
}

void StatementGate::leave(std::list<Clock::time_point>::iterator slot) {
  {
    std::lock_guard lock(mutex_);
    running_.erase(slot);
  }
  turn_.notify_all();
}

namespace {
std::shared_ptr<StatementGate> g_postgres_gate;
}

void set_postgres_gate(std::shared_ptr<StatementGate> gate) { g_postgres_gate = std::move(gate); }

StatementGate::Pass enter_postgres_gate() { return g_postgres_gate ? g_postgres_gate->enter() : StatementGate::Pass{}; }

}  // namespace korvel::db
