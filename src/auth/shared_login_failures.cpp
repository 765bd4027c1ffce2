/*
 * Runs a background thread that, period after period, exchanges failed-login counts between the
 * LoginThrottle and PostgreSQL. Each round takes a batch from the throttle, flushes it under this
 * instance's id, reads the totals for the window and hands them back. A database exception ends
 * the round without counts, which puts the throttle back on its own. The mutex guards only the
 * stop flag, not the round.
 */
#include "auth/shared_login_failures.h"

#include "base/log.h"
#include "base/throttled_log.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <openssl/rand.h>

#include <fmt/format.h>

namespace korvel::auth {
namespace {

std::string new_instance_id() {
  unsigned char bytes[8];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // Only needs to differ from the other instances' ids.
    auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // The "t" is no hex digit, so this fallback can't equal an id made from random bytes.
    return fmt::format("t{:x}", now);
  }
  std::string id;
  for (unsigned char b : bytes) id += fmt::format("{:02x}", b);
  return id;
}

logging::ThrottledLine& failure_line() {
  static logging::ThrottledLine line(std::chrono::seconds(60));
  return line;
}

}  // namespace

SharedLoginFailures::SharedLoginFailures(std::shared_ptr<LoginThrottle> throttle, std::shared_ptr<db::PgPool> pool,
                                         std::chrono::milliseconds period)
    : throttle_(std::move(throttle)), pool_(std::move(pool)), period_(period), instance_id_(new_instance_id()) {
  // Started in the body, once the mutex, condition and flag that run() uses are initialised.
  thread_ = std::thread([this] { run(); });
}

SharedLoginFailures::~SharedLoginFailures() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SharedLoginFailures::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, period_, [&] { return stop_; });
    // Released during the database calls so that the destructor can set stop_ without waiting for
    // them. A stop that arrives during the wait above still gets this one last round.
    lock.unlock();
    sync();
    lock.lock();
  }
}

bool SharedLoginFailures::sync() {
  const auto window = std::to_string(throttle_->options().window.count());
  LoginThrottle::Batch batch = throttle_->begin_round();
  try {
    if (!batch.empty()) {
      std::vector<std::string> clear_addresses, clear_names, addresses, names, cleared;
      std::vector<int64_t> failures;
      for (const auto& k : batch.clears) {
        clear_addresses.push_back(k.address);
        clear_names.push_back(k.username);
      }
      for (const auto& r : batch.rows) {
        addresses.push_back(r.address);
        names.push_back(r.username);
        failures.push_back(static_cast<int64_t>(r.failures));
        cleared.push_back(r.name_cleared ? "true" : "false");
      }
      // The arrays are parallel: index i across the last four describes one row. Flushing precedes
      // the read below so that the totals include this batch, as end_round expects.
      pool_->query(sql::app::login_failures_flush,
                   {db::Param::str(instance_id_), db::Param::str(window), db::Param::text_array(clear_addresses),
                    db::Param::text_array(clear_names), db::Param::text_array(addresses),
                    db::Param::text_array(names), db::Param::int_array(failures), db::Param::text_array(cleared)});
    }
    db::ResultSet rows = pool_->query(sql::app::login_failures_counts, {db::Param::str(window)});
    LoginThrottle::SharedCounts counts;
    for (const auto& row : rows.rows) {
      std::string address = row.text(0);
      counts.by_address[address] += static_cast<size_t>(row.int64(2));
      // Rows of one address add up: (A, x, 3, 0) and (A, y, 2, 2) give A 5 failures, but only y a
      // name count, of 2.
      if (auto by_name = row.int64(3); by_name > 0)
        counts.by_user[LoginThrottle::user_key(address, row.text(1))] += static_cast<size_t>(by_name);
    }
    throttle_->end_round(std::move(counts));
    return true;
  } catch (const std::exception& e) {
    throttle_->end_round(std::nullopt);
    failure_line().log(fmt::format("⚠️ shared login limits: {}", e.what()));
    return false;
  }
}

}  // namespace korvel::auth
