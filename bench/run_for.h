#pragma once
// The timed loop of the in-process benchmarks: the same work on a fixed
// number of threads for a fixed time, counted the way wrk counts requests.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace korvel::bench {

struct RunCounts {
  long done = 0;    // succeeded and ended within the run
  long failed = 0;  // returned false or threw
};

// Calls one(thread_index) on `threads` threads, each call after the last,
// until `seconds` have passed. Only calls that end within the run count as
// done; the first exception's message goes to stderr.
inline RunCounts run_for(int threads, int seconds, const std::function<bool(int)>& one) {
  std::atomic<long> done{0}, failed{0};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      while (std::chrono::steady_clock::now() < deadline) {
        bool ok = false;
        try {
          ok = one(t);
        } catch (const std::exception& e) {
          if (failed++ == 0) std::fprintf(stderr, "first failure: %s\n", e.what());
          continue;
        }
        if (!ok) failed++;
        else if (std::chrono::steady_clock::now() <= deadline) done++;
      }
    });
  }
  for (auto& t : pool) t.join();
  return {done.load(), failed.load()};
}

}  // namespace korvel::bench
