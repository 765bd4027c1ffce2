#pragma once
// PostgreSQL through libpq: the application database, and the ERP stand-in.
#include "db/param.h"
#include "base/settings.h"
#include "db/pool.h"
#include "db/result.h"

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel::db {

class StatementGate;

class PgConnection {
 public:
  // Every statement passes gate (null: none) while it runs.
  explicit PgConnection(const std::string& conninfo, StatementGate* gate = nullptr);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs one statement with $1, $2, ... parameters (text format).
  ResultSet exec(std::string_view sql, const Params& params = {});
  // Runs several statements, each with the same parameters, in one round
  // trip (libpq's pipeline mode); returns one result per statement. The
  // first failure is thrown once every result has been read; the
  // statements after it do not run.
  std::vector<ResultSet> exec_batch(const std::vector<std::string_view>& sqls, const Params& params);
  // Runs a COPY ... FROM STDIN statement with data (in the COPY text
  // format) as its input; returns the number of rows it stored.
  int64_t copy_in(std::string_view copy_sql, std::string_view data);
  // The result columns (name and type oid) and parameter type oids of a
  // statement, from preparing it unnamed and describing it: nothing runs.
  // Throws DbError when the statement does not compile (an open transaction
  // stays usable).
  struct Description {
    std::vector<std::pair<std::string, unsigned>> columns;
    std::vector<unsigned> params;
  };
  Description describe(std::string_view sql);
  // False once the session is known to be gone: after a failed operation,
  // or when the server has sent something to a session that is not running
  // a statement (a restart or pg_terminate_backend sends its reason and
  // closes the socket), so a dead idle session is never handed out.
  bool healthy() const;

 private:
  static constexpr size_t kMaxPrepared = 256;
  const std::string* prepared_name(const std::string& text);

  PGconn* conn_ = nullptr;
  StatementGate* gate_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // statement text -> name
};

class PgPool;

// A transaction on one pooled connection; rolled back unless committed.
class PgTx {
 public:
  explicit PgTx(PgPool& pool);
  ~PgTx();
  PgTx(PgTx&& o) noexcept : lease_(std::move(o.lease_)), open_(std::exchange(o.open_, false)) {}
  ResultSet exec(std::string_view sql, const Params& params = {});
  void commit();  // throws TxCommitError
  void rollback();

 private:
  Pool<PgConnection>::Lease lease_;
  bool open_ = true;
};

class PgPool {
 public:
  // Checks the connection string; connects lazily (see ping). Statements
  // pass gate (null: no limit), which pools on one server share.
  static std::shared_ptr<PgPool> open(const std::string& conninfo, PoolOptions options,
                                      std::shared_ptr<StatementGate> gate = nullptr);

  void ping();
  ResultSet query(std::string_view sql, const Params& params = {});
  // Throws TxBeginError.
  PgTx begin();
  Pool<PgConnection>::Lease acquire() { return pool_.acquire(); }
  PoolStats stats() { return pool_.stats(); }
  template <typename Run>
  auto run_retrying_lost_connection(Run&& run) {
    return pool_.run_retrying_lost_connection(std::forward<Run>(run));
  }

  PgPool(std::string conninfo, PoolOptions options, std::shared_ptr<StatementGate> gate = nullptr);

 private:
  std::string conninfo_;
  std::shared_ptr<StatementGate> gate_;
  Pool<PgConnection> pool_;
};

// The application pool's limits.
PoolOptions app_pool_options(const Settings& settings = Settings{});

}  // namespace korvel::db
