#include "db/pg_listener.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace korvel::db {
namespace {

std::string message_of(PGconn* conn) {
  std::string m = conn ? PQerrorMessage(conn) : "out of memory";
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
  return m.empty() ? "connection lost" : m;
}

}  // namespace

PgListener::PgListener(std::string conninfo, std::string channel, PgListenerEvents events, PgListenerOptions options)
    : conninfo_(std::move(conninfo)),
      channel_(std::move(channel)),
      events_(std::move(events)),
      options_(options),
      thread_([this] { Run(); }) {}

PgListener::~PgListener() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PgListener::Pause(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, d, [this] { return stopping_.load(); });
}

void PgListener::Run() {
  auto backoff = options_.first_backoff;
  while (!stopping_.load()) {
    // Settings of this session come before the operator's connection
    // string, so the string may override them: a dead server must not hold
    // the thread for long, and a silently dropped session must be noticed.
    const char* keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {"5", "1", "10", "5", "3", "korvel-authz-listener", conninfo_.c_str(), nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 1), &PQfinish);
    // libpq would print the server's notices (the reason of a terminated
    // session among them) to standard error as lines of their own; the
    // reason reaches the log through the lost event instead.
    if (conn) PQsetNoticeProcessor(conn.get(), [](void*, const char*) {}, nullptr);
    std::string reason;
    bool reported = false;
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
      reason = message_of(conn.get());
    } else {
      std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(conn.get(), ("LISTEN " + channel_).c_str()), &PQclear);
      if (PQresultStatus(res.get()) != PGRES_COMMAND_OK) {
        reason = message_of(conn.get());
      } else {
        backoff = options_.first_backoff;
        backend_pid_.store(PQbackendPID(conn.get()));
        listening_.store(true);
        if (events_.listening) events_.listening();
        reason = Serve(conn.get());
        // Reported before Listening() turns false, so that whoever sees it
        // false also sees what the report did.
        if (!stopping_.load() && events_.lost) events_.lost(reason);
        reported = true;
        listening_.store(false);
        backend_pid_.store(0);
      }
    }
    if (stopping_.load()) break;
    if (!reported && events_.lost) events_.lost(reason);
    Pause(backoff);
    backoff = std::min(backoff * 2, options_.max_backoff);
  }
}

std::string PgListener::Serve(PGconn* conn) {
  const int wait_ms = static_cast<int>(options_.wait.count());
  while (!stopping_.load()) {
    pollfd fd{PQsocket(conn), POLLIN, 0};
    int ready = poll(&fd, 1, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::string("poll: ") + std::strerror(errno);
    }
    if (ready == 0) continue;
    if (!PQconsumeInput(conn)) return message_of(conn);
    bool any = false;
    while (PGnotify* n = PQnotifies(conn)) {
      PQfreemem(n);
      any = true;
    }
    if (any && events_.notified) events_.notified();
    if (PQstatus(conn) != CONNECTION_OK) return message_of(conn);
  }
  return "";
}

}  // namespace korvel::db
