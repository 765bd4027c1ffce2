#pragma once
// A clock for the caches that keep answers for a bounded time: time moves
// only when the test says so (*clock.now += 30s).
#include <chrono>
#include <functional>
#include <memory>

namespace korvel::testing {

struct TestClock {
  std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  // What the caches take as their clock; it reads this object's time.
  std::function<std::chrono::steady_clock::time_point()> clock() const {
    return [now = now] { return *now; };
  }
};

}  // namespace korvel::testing
