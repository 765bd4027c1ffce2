#pragma once
// A password lane made busy on purpose: the lane's only thread is held
// until release_now() or the end of the scope, so tests can see what
// waits and what is refused.
#include "auth/password_lane.h"

#include <future>
#include <latch>

namespace korvel::testing {

// Holds the lane's only thread until released.
struct Blocker {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch started{1};
  std::future<auth::PasswordLane::Outcome> outcome;
  explicit Blocker(auth::PasswordLane& lane) {
    outcome = std::async(std::launch::async, [&lane, this] {
      return lane.run([this] {
        started.count_down();
        released.wait();
      });
    });
    started.wait();
  }
  void release_now() {
    if (!done) release.set_value();
    done = true;
  }
  ~Blocker() {
    release_now();
    outcome.wait();
  }
  bool done = false;
};

}  // namespace korvel::testing
