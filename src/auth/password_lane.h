#pragma once
// Password hashing (bcrypt) on a few threads of its own. A hash costs tens
// of milliseconds of CPU; run on the request workers, a flood of logins
// would hold every worker and starve every other route. Here at most
// `threads` hashes run at once, at most `queue` more wait, and a caller
// whose work cannot start within `max_wait` (or finds the queue full) is
// told at once that the service is busy. Work whose client has already
// gone is skipped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::auth {

class PasswordLane {
 public:
  struct Options {
    size_t threads = 2;
    size_t queue = 8;
    std::chrono::milliseconds max_wait{3000};
    // While work waits, a thread pauses after each task so that hashing
    // takes at most this share of its time (100: no pause). A lone login
    // never waits for it.
    unsigned busy_percent = 100;
    // Requests of the process in flight, the lane's own callers included;
    // the pause is taken only while others are among them. Empty: always
    // under a backlog.
    std::function<int()> requests_in_flight;
  };
  enum class Outcome {
    done,         // the work ran
    busy,         // queue full, or not started within max_wait: the work did not run
    client_gone,  // the client left before the work started: it did not run
  };

  explicit PasswordLane(Options options);
  ~PasswordLane();
  PasswordLane(const PasswordLane&) = delete;
  PasswordLane& operator=(const PasswordLane&) = delete;

  // Runs work on a lane thread and waits for it to finish. client_gone
  // (may be empty) is asked before the work starts.
  Outcome run(std::function<void()> work, std::function<bool()> client_gone = {});

  // Whether a call to run now would find the queue full. Callers refuse
  // their work on a true answer, so it counts as a rejection.
  bool saturated() const;

  // For /metrics: tasks waiting for a thread, and the works refused since
  // start (busy outcomes of run and true answers of saturated).
  size_t waiting() const;
  uint64_t rejected() const { return rejected_.load(std::memory_order_relaxed); }

 private:
  struct Task;
  void worker();
  bool full() const;  // every thread busy and the queue full (mutex_ held)

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Task>> queue_;
  size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  mutable std::atomic<uint64_t> rejected_{0};
};

// Every login in the lane, hashing or waiting, holds a request worker. So
// the lane takes at most a quarter of the request workers (at least two
// places): half of them threads (no more than the cores, at least one),
// the rest waiting, and a login beyond that is answered busy at once.
// However many cores and whatever the flood, three quarters of the workers
// stay for everything else. 3 s to start; under a backlog, while other
// requests wait too, each thread hashes at most a quarter of its time.
PasswordLane::Options password_lane_options(unsigned cores, size_t request_workers);
// The same for this machine's cores.
PasswordLane::Options default_password_lane_options(size_t request_workers);

}  // namespace korvel::auth
