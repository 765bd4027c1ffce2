#include "base/memory_release.h"

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvel::memory {
namespace {

class Trimmer {
 public:
  static Trimmer& instance() {
    static Trimmer* t = new Trimmer();  // lives until the process ends
    return *t;
  }
  void request() {
    {
      std::lock_guard lock(mutex_);
      if (pending_) return;
      pending_ = true;
    }
    wake_.notify_one();
  }

 private:
  Trimmer() { std::thread([this] { run(); }).detach(); }
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return pending_; });
      lock.unlock();
      // Requests of the same burst end within moments of each other: one
      // trim after them hands back what all of them freed.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      lock.lock();
      pending_ = false;
      lock.unlock();
      malloc_trim(0);
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
};

}  // namespace

void configure_allocator() { mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBytes)); }

void note_large_work() { Trimmer::instance().request(); }

}  // namespace korvel::memory
