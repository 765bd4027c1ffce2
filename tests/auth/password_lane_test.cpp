// The password lane: how many hashes run at once, what waits, what is
// refused as busy, and work whose client has left.
#include "auth/password_lane.h"
#include "support/lane_blocker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sched.h>
#include <sys/resource.h>
#include <latch>
#include <mutex>
#include <time.h>
#include <thread>

namespace korvel::auth {
namespace {
using namespace std::chrono_literals;
using Outcome = PasswordLane::Outcome;
using testing::Blocker;

TEST(PasswordLane, RunsAtMostItsThreadsAtOnce) {
  PasswordLane lane({.threads = 2, .queue = 16, .max_wait = 10s});
  std::atomic<int> running{0}, most{0};
  std::vector<std::future<Outcome>> calls;
  for (int i = 0; i < 12; ++i)
    calls.push_back(std::async(std::launch::async, [&] {
      return lane.run([&] {
        int now = ++running;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(20ms);
        --running;
      });
    }));
  for (auto& c : calls) EXPECT_EQ(c.get(), Outcome::done);
  EXPECT_EQ(most, 2);
}

TEST(PasswordLane, FullQueueIsBusyAtOnce) {
  PasswordLane lane({.threads = 1, .queue = 1, .max_wait = 10s});
  Blocker blocker(lane);
  auto queued = std::async(std::launch::async, [&] { return lane.run([] {}); });
  while (!lane.saturated()) std::this_thread::sleep_for(1ms);
  auto started = std::chrono::steady_clock::now();
  bool ran = false;
  EXPECT_EQ(lane.run([&] { ran = true; }), Outcome::busy);
  EXPECT_FALSE(ran);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  blocker.release_now();
  EXPECT_EQ(queued.get(), Outcome::done);
}

TEST(PasswordLane, WorkThatCannotStartInTimeIsBusy) {
  PasswordLane lane({.threads = 1, .queue = 4, .max_wait = 200ms});
  Blocker blocker(lane);
  bool ran = false;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(lane.run([&] { ran = true; }), Outcome::busy);
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 2s);
  EXPECT_FALSE(ran);
}

// What /metrics reads: the work waiting for a thread, and every refusal,
// whether at once (full, or asked with saturated) or after the wait.
TEST(PasswordLane, CountsWaitingWorkAndRefusals) {
  PasswordLane lane({.threads = 1, .queue = 1, .max_wait = 10s});
  Blocker blocker(lane);
  EXPECT_EQ(lane.waiting(), 0u) << "running work does not wait";
  EXPECT_FALSE(lane.saturated());
  auto queued = std::async(std::launch::async, [&] { return lane.run([] {}); });
  while (lane.waiting() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(lane.rejected(), 0u);
  EXPECT_TRUE(lane.saturated());
  EXPECT_EQ(lane.run([] {}), Outcome::busy);
  EXPECT_EQ(lane.rejected(), 2u);
  blocker.release_now();
  EXPECT_EQ(queued.get(), Outcome::done);
  EXPECT_EQ(lane.waiting(), 0u);
  EXPECT_EQ(lane.rejected(), 2u);

  PasswordLane slow({.threads = 1, .queue = 4, .max_wait = 50ms});
  Blocker held(slow);
  EXPECT_EQ(slow.run([] {}), Outcome::busy);
  EXPECT_EQ(slow.rejected(), 1u) << "not started in time";
}

TEST(PasswordLane, WorkOfAClientThatLeftIsSkipped) {
  PasswordLane lane({.threads = 1, .queue = 1, .max_wait = 10s});
  auto gone = std::make_shared<std::atomic<bool>>(false);
  bool ran = false;
  std::future<Outcome> waiting;
  {
    Blocker blocker(lane);
    waiting = std::async(std::launch::async, [&] { return lane.run([&] { ran = true; }, [gone] { return gone->load(); }); });
    while (!lane.saturated()) std::this_thread::sleep_for(1ms);  // queued
    *gone = true;  // the client leaves while its work waits
  }
  EXPECT_EQ(waiting.get(), Outcome::client_gone);
  EXPECT_FALSE(ran);
}

TEST(PasswordLane, FailuresReachTheCaller) {
  PasswordLane lane({.threads = 1, .queue = 1, .max_wait = 1s});
  EXPECT_THROW(lane.run([] { throw std::runtime_error("hash failed"); }), std::runtime_error);
  EXPECT_EQ(lane.run([] {}), Outcome::done);  // the lane goes on
}

// Request threads must always win the processor over hashing.
// Busy work on the lane thread's own processor clock, as a hash is.
std::chrono::nanoseconds burn(std::chrono::milliseconds cpu) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  auto start = now();
  while (now() - start < cpu) {
  }
  return now() - start;
}

// A flood keeps the queue filled while other requests wait: each thread
// then pauses after a task for three times what it used (a quarter of its
// time hashing), so the lane cannot take the processor from the database
// beside it. Logins with nothing else waiting run back to back.
TEST(PasswordLane, UnderABacklogHashingTakesAtMostItsShareWhileOthersWait) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* what;
    int in_flight;  // what the lane is told of the process's requests
    bool paused;
  } cases[] = {{"other requests waiting", 1000, true}, {"logins alone", 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PasswordLane lane({.threads = 1, .queue = 4, .max_wait = 10s, .busy_percent = 25,
                       .requests_in_flight = [n = c.in_flight] { return n; }});
    std::mutex m;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;  // start, end of each task
    std::vector<std::chrono::nanoseconds> used;
    std::vector<std::future<Outcome>> calls;
    {
      Blocker blocker(lane);  // holds the thread until all three wait
      for (int i = 0; i < 3; ++i)
        calls.push_back(std::async(std::launch::async, [&] {
          return lane.run([&] {
            auto start = Clock::now();
            auto cpu = burn(30ms);
            std::lock_guard lock(m);
            spans.emplace_back(start, Clock::now());
            used.push_back(cpu);
          });
        }));
      while (lane.waiting() < 3) std::this_thread::sleep_for(1ms);
    }
    for (auto& call : calls) EXPECT_EQ(call.get(), Outcome::done);
    ASSERT_EQ(spans.size(), 3u);
    // The first two were followed by waiting work; the last was not.
    for (size_t i = 0; i + 1 < spans.size(); ++i) {
      auto gap = spans[i + 1].first - spans[i].second;
      if (c.paused) EXPECT_GE(gap, used[i] * 3 * 9 / 10) << "after task " << i;
      else EXPECT_LT(gap, used[i] * 3 * 9 / 10) << "after task " << i;
    }
  }
  EXPECT_EQ(default_password_lane_options(32).busy_percent, 25u);
  EXPECT_TRUE(default_password_lane_options(32).requests_in_flight);
}

// Each login in the lane holds a request worker: whatever the cores, the
// lane never holds more than a quarter of them, and a login beyond its
// places is refused at once instead of waiting on a worker.
TEST(PasswordLane, TakesAtMostAQuarterOfTheRequestWorkers) {
  struct Case {
    unsigned cores;
    size_t workers, threads, queue;
  } cases[] = {
      {2, 32, 2, 6}, {15, 32, 4, 4}, {64, 32, 4, 4}, {1, 32, 1, 7},
      {15, 128, 15, 17}, {4, 4, 1, 1}, {4, 1, 1, 1},
  };
  for (const auto& c : cases) {
    auto o = password_lane_options(c.cores, c.workers);
    std::string what = std::to_string(c.cores) + " cores, " + std::to_string(c.workers) + " workers";
    EXPECT_EQ(o.threads, c.threads) << what;
    EXPECT_EQ(o.queue, c.queue) << what;
    EXPECT_LE(o.threads + o.queue, std::max<size_t>(2, c.workers / 4)) << what;
  }

  // On a large machine (15 cores, 32 workers): eight logins fill the lane,
  // the ninth is refused while they still hold it.
  auto o = password_lane_options(15, 32);
  o.max_wait = 60s;
  o.busy_percent = 100;
  PasswordLane lane(o);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::future<Outcome>> held;
  std::atomic<size_t> hashing{0};
  for (size_t i = 0; i < o.threads + o.queue; ++i)
    held.push_back(std::async(std::launch::async, [&] {
      return lane.run([&] {
        ++hashing;
        released.wait();
      });
    }));
  while (hashing < o.threads || lane.waiting() < o.queue) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(lane.saturated());
  EXPECT_EQ(lane.run([] {}), Outcome::busy);
  release.set_value();
  for (auto& h : held) EXPECT_EQ(h.get(), Outcome::done);
}

TEST(PasswordLane, HashesAtTheLowestProcessorPriority) {
  PasswordLane lane({.threads = 1, .queue = 1, .max_wait = 10s});
  int policy = -1, nice_value = 0;
  ASSERT_EQ(lane.run([&] {
    policy = sched_getscheduler(0);
    nice_value = getpriority(PRIO_PROCESS, 0);
  }), Outcome::done);
  EXPECT_TRUE(policy == SCHED_IDLE || nice_value == 19) << "policy " << policy << ", nice " << nice_value;
  // The caller's own thread is left as it was.
  EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

}  // namespace
}  // namespace korvel::auth
