#include "auth/password_lane.h"

#include "http/in_flight.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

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

namespace {

std::chrono::nanoseconds thread_cpu_time() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

PasswordLane::PasswordLane(Options options) : options_(options) {
  if (options_.threads == 0) options_.threads = 1;
  options_.busy_percent = std::clamp(options_.busy_percent, 1u, 100u);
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
  // Hashing runs behind this process's request handling: a flood of
  // logins slows logins down rather than the reads of users already signed
  // in (see the pause below for the processes beside it). SCHED_IDLE needs
  // no privilege; where it is refused (a restricted container), the lowest
  // nice value is the fallback.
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
      auto cpu_before = thread_cpu_time();
      try {
        task->work();
      } catch (...) {
        task->failure = std::current_exception();
      }
      auto used = thread_cpu_time() - cpu_before;
      lock.lock();
      task->outcome = Outcome::done;
      --running_;
      task->finished = true;
      task->done.notify_all();
      // The lowest priority keeps hashing behind this process's other
      // threads only: the database server, and any other process, is
      // scheduled as a group of its own (a session, a service), against
      // which a busy lane counts in full. So while a flood keeps the queue
      // filled, the lane gives back processor time itself: a pause after
      // each task in proportion to what the task used. Logins then slow
      // down, and the 503 answers come sooner, instead of the reads.
      // Only while other requests wait as well: logins alone (a burst in
      // the morning, a benchmark of logins) run at full speed. The caller
      // of the task just finished is still in flight.
      auto others_waiting = [&] {
        if (!options_.requests_in_flight) return true;
        return options_.requests_in_flight() > static_cast<int>(running_ + queue_.size()) + 1;
      };
      if (options_.busy_percent < 100 && !queue_.empty() && others_waiting()) {
        auto pause = used * (100 - options_.busy_percent) / options_.busy_percent;
        wake_.wait_for(lock, pause, [&] { return stopping_; });
      }
      continue;
    }
    --running_;
    task->finished = true;
    task->done.notify_all();
  }
}

PasswordLane::Options password_lane_options(unsigned cores, size_t request_workers) {
  PasswordLane::Options o;
  size_t places = std::max<size_t>(2, request_workers / 4);
  o.threads = std::clamp<size_t>(places / 2, 1, std::max(1u, cores));
  o.queue = places - o.threads;
  o.busy_percent = 25;
  o.requests_in_flight = http::requests_in_flight;
  return o;
}

PasswordLane::Options default_password_lane_options(size_t request_workers) {
  return password_lane_options(std::thread::hardware_concurrency(), request_workers);
}

}  // namespace korvel::auth
