#pragma once
// One PostgreSQL connection of its own that LISTENs on a channel, on a
// thread of its own: it waits on the socket with a time-out (so that it
// stops promptly), reports every notification, and reconnects with a
// growing pause when the connection is lost or cannot be made.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

typedef struct pg_conn PGconn;  // libpq-fe.h

namespace korvel::db {

struct PgListenerOptions {
  std::chrono::milliseconds wait{250};            // one wait on the socket
  std::chrono::milliseconds first_backoff{100};   // pause after the first failure
  std::chrono::milliseconds max_backoff{5000};    // the pause doubles up to this
};

struct PgListenerEvents {
  std::function<void()> listening;                 // LISTEN is in force (after every connect)
  std::function<void()> notified;                  // one or more notifications came
  std::function<void(const std::string&)> lost;    // not listening (any more), with the reason
};

class PgListener {
 public:
  // channel: an identifier chosen by the code, never by a request.
  PgListener(std::string conninfo, std::string channel, PgListenerEvents events, PgListenerOptions options = {});
  ~PgListener();  // stops and waits for the thread
  PgListener(const PgListener&) = delete;
  PgListener& operator=(const PgListener&) = delete;

  bool Listening() const { return listening_.load(); }
  // The server process of the listening session; 0 while not listening.
  int BackendPid() const { return backend_pid_.load(); }

 private:
  void Run();
  // Serves one connected session until it fails (returns the reason) or
  // the listener stops (returns "").
  std::string Serve(PGconn* conn);
  void Pause(std::chrono::milliseconds d);

  const std::string conninfo_, channel_;
  const PgListenerEvents events_;
  const PgListenerOptions options_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listening_{false};
  std::atomic<int> backend_pid_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace korvel::db
