#include "auth/password_lane.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <exception>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvel::auth {

struct PasswordLane::Task {
  std::function<void()> work;
  std::function<bool()> client_gone;
  std::chrono::steady_clock::time_point deadline;
  bool finished = false;
  Outcome outcome = Outcome::busy;
  std::exception_ptr failure;  // rethrown to the caller
  std::condition_variable done;
};

PasswordLane::PasswordLane(Options options) : options_(options) {
  if (options_.threads == 0) options_.threads = 1;
  for (size_t i = 0; i < options_.threads; ++i) threads_.emplace_back([this] { worker(); });
}

PasswordLane::~PasswordLane() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

bool PasswordLane::saturated() const {
  std::lock_guard lock(mutex_);
  if (!full()) return false;
  rejected_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

size_t PasswordLane::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool PasswordLane::full() const { return running_ + queue_.size() >= options_.threads + options_.queue; }

PasswordLane::Outcome PasswordLane::run(std::function<void()> work,
                                        std::function<bool()> client_gone) {
  auto task = std::make_shared<Task>();
  task->work = std::move(work);
  task->client_gone = std::move(client_gone);
  task->deadline = std::chrono::steady_clock::now() + options_.max_wait;
  std::unique_lock lock(mutex_);
  if (stopping_ || full()) {
    rejected_.fetch_add(1, std::memory_order_relaxed);
    return Outcome::busy;
  }
  queue_.push_back(task);
  wake_.notify_one();
  // Waiting past the deadline only matters while the task has not started;
  // a started task is always waited for.
  if (!task->done.wait_until(lock, task->deadline, [&] { return task->finished; })) {
    auto it = std::find(queue_.begin(), queue_.end(), task);
    if (it != queue_.end()) {
      queue_.erase(it);
      rejected_.fetch_add(1, std::memory_order_relaxed);
      return Outcome::busy;
    }
    task->done.wait(lock, [&] { return task->finished; });
  }
  if (task->failure) std::rethrow_exception(task->failure);
  return task->outcome;
}

void PasswordLane::worker() {
  // Hashing runs only on processor time that request handling leaves
  // unused: a flood of logins then slows logins down, never the reads of
  // users already signed in. SCHED_IDLE needs no privilege; where it is
  // refused (a restricted container), the lowest nice value is the fallback.
  sched_param idle{};
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) != 0)
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping
    auto task = queue_.front();
    queue_.pop_front();
    ++running_;
    if (task->client_gone && task->client_gone()) {
      task->outcome = Outcome::client_gone;
    } else if (std::chrono::steady_clock::now() > task->deadline) {
      task->outcome = Outcome::busy;
      rejected_.fetch_add(1, std::memory_order_relaxed);
    } else {
      lock.unlock();
      try {
        task->work();
      } catch (...) {
        task->failure = std::current_exception();
      }
      lock.lock();
      task->outcome = Outcome::done;
    }
    --running_;
    task->finished = true;
    task->done.notify_all();
  }
}

PasswordLane::Options default_password_lane_options() {
  PasswordLane::Options o;
  o.threads = std::max(1u, std::thread::hardware_concurrency());
  o.queue = 4 * o.threads;
  return o;
}

}  // namespace korvel::auth
