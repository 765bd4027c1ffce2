// The ERP stand-in on PostgreSQL: the same statements in their PostgreSQL
// form, over a libpq pool.
#include "db/erp_pg.h"

#include <fmt/format.h>

namespace korvel::db {
namespace {

// Picks the PostgreSQL text of each statement and leaves the rest to PgTx: destroying the object
// without commit() rolls back, and its connection stays leased until then.
class PgErpTx : public ErpTx {
 public:
  explicit PgErpTx(PgPool& pool) : tx_(pool.begin()) {}
  ResultSet query(const ErpStatement& stmt, const Params& params) override { return tx_.exec(stmt.pg, params); }
  void commit() override { tx_.commit(); }
  void rollback() override { tx_.rollback(); }

 private:
  PgTx tx_;
};

}  // namespace

PgErpDb::PgErpDb(const std::string& url, std::shared_ptr<StatementGate> gate) {
  // Only parses the URL: a malformed one throws DbError here, while an unreachable server shows up
  // at ping() or the first statement.
  pool_ = PgPool::open(url, erp_pool_options(), std::move(gate));
}

void PgErpDb::ping() { pool_->ping(); }

ResultSet PgErpDb::query(const ErpStatement& stmt, const Params& params, std::chrono::seconds timeout) {
  return pool_->run_retrying_lost_connection([&](Pool<PgConnection>::Lease& lease) {
    if (timeout.count() <= 0) return lease->exec(stmt.pg, params);
    try {
      // PostgreSQL reads a bare number as milliseconds, so 30 seconds is sent as 30000. SET lasts
      // for the session, so it must run on the same lease as the statement.
      lease->exec(fmt::format("SET statement_timeout = {}", timeout.count() * 1000));
      auto rs = lease->exec(stmt.pg, params);
      // Without this the next user of the pooled session would inherit the limit.
      lease->exec("RESET statement_timeout");
      return rs;
    } catch (...) {
      // The session may still carry the time limit: do not reuse it.
      lease.mark_broken();
      throw;
    }
  });
}

std::vector<ResultSet> PgErpDb::query_batch(const std::vector<const ErpStatement*>& stmts, const Params& params) {
  std::vector<std::string_view> texts;
  // No pointer in stmts may be null.
  for (const auto* stmt : stmts) texts.push_back(stmt->pg);
  return pool_->run_retrying_lost_connection(
      [&](Pool<PgConnection>::Lease& lease) { return lease->exec_batch(texts, params); });
}

std::unique_ptr<ErpTx> PgErpDb::begin() { return std::make_unique<PgErpTx>(*pool_); }

std::shared_ptr<ErpDb> open_erp(const std::string& url, const Settings& settings,
                                std::shared_ptr<StatementGate> postgres_gate) {
  // The scheme alone picks the backend, and its case matters. The gate is used only for
  // PostgreSQL.
  if (url.starts_with("sqlserver://"))
    return std::make_shared<OdbcErpDb>(url, settings.mssql_odbc_driver, settings.mssql_login_timeout_seconds);
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return std::make_shared<PgErpDb>(url, std::move(postgres_gate));
  throw DbError("MSSQL_CONN must start with sqlserver:// or postgresql://");
}

}  // namespace korvel::db
