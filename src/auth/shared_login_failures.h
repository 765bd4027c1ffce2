#pragma once
// Makes the failed-login limits hold across every instance behind a load
// balancer. A login flood must not become a database write per attempt, so
// once a second each instance writes its new failures and clears in one
// statement and reads the other instances' counts in one statement; the
// limits may therefore lag by up to a second across instances. While
// PostgreSQL cannot be reached each instance limits with its own counts.
#include "auth/login_throttle.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::db {
class PgPool;
}

namespace korvel::auth {

class SharedLoginFailures {
 public:
  SharedLoginFailures(std::shared_ptr<LoginThrottle> throttle, std::shared_ptr<db::PgPool> pool,
                      std::chrono::milliseconds period = std::chrono::seconds(1));
  ~SharedLoginFailures();  // stops the background round and writes what is left
  SharedLoginFailures(const SharedLoginFailures&) = delete;
  SharedLoginFailures& operator=(const SharedLoginFailures&) = delete;

  // One round: write this instance's batch, read the others' counts.
  // False when the database failed (the batch is then given up; the local
  // counts still limit).
  bool sync();
  const std::string& instance_id() const { return instance_id_; }

 private:
  void run();

  std::shared_ptr<LoginThrottle> throttle_;
  std::shared_ptr<db::PgPool> pool_;
  std::chrono::milliseconds period_;
  std::string instance_id_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace korvel::auth
