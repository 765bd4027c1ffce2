#pragma once
// The ERP database behind one interface with two adapters: SQL Server
// through ODBC (the company installation) and a PostgreSQL stand-in for
// development and tests, chosen by the scheme of MSSQL_CONN.
//
// Every ERP statement exists twice, sql/erp/<name>.mssql.sql and
// sql/erp/<name>.pg.sql; each adapter runs its own dialect's text with the
// same parameter list (positional @p1... / $1..., or named @Name variables
// mapped to $n in order of first appearance).
#include "base/settings.h"
#include "db/param.h"
#include "db/pool.h"
#include "db/result.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {

// The two texts of one statement. Placeholders such as {{PIYASA_FILTER}}
// are replaced with fragments built by the code (never with request input).
struct ErpStatement {
  std::string name;
  std::string mssql;
  std::string pg;

  ErpStatement splice(std::string_view placeholder, std::string_view fragment) const;
  // The same with a fragment of each dialect, for texts that differ between
  // them (such as a generated list of parameters).
  ErpStatement splice(std::string_view placeholder, std::string_view mssql_fragment,
                      std::string_view pg_fragment) const;

  // The statement without one of its optional clauses: the lines from a
  // line "--[clause" to a line "--]clause" are left out, and the parameters
  // that remain are renumbered @p1, @p2, ... ($1, $2, ...) in the order they
  // first appear outside comments. A statement with optional clauses
  // therefore numbers its parameters in that order.
  ErpStatement without_clause(std::string_view clause) const;
};

// Looks a statement pair up by name; throws DbError when either half is missing.
const ErpStatement& erp_statement(std::string_view name);

enum class ErpDialect { SqlServer, Postgres };

class ErpTx {
 public:
  virtual ~ErpTx() = default;
  virtual ResultSet query(const ErpStatement& stmt, const Params& params) = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
};

class ErpDb {
 public:
  virtual ~ErpDb() = default;
  virtual ErpDialect dialect() const = 0;
  virtual void ping() = 0;
  // Runs one statement (or batch); returns the first result set that has
  // columns, or the affected-row count. timeout 0 means none. A statement
  // whose connection is found lost (the ERP server restarted) runs once
  // more on a new connection: query() is for reads, writes go through
  // begin().
  virtual ResultSet query(const ErpStatement& stmt, const Params& params,
                          std::chrono::seconds timeout = std::chrono::seconds{0}) = 0;
  // Runs several reads with the same parameters, in one round trip where
  // the adapter can; one result per statement, retried like query().
  virtual std::vector<ResultSet> query_batch(const std::vector<const ErpStatement*>& stmts, const Params& params);
  virtual std::unique_ptr<ErpTx> begin() = 0;
  // The connection pool behind the adapter, for monitoring.
  virtual PoolStats stats() { return {}; }
};

// The ERP pool: no limit on open connections and no lifetime limits; up to
// 32 kept idle (one per request worker), so busy periods do not pay a new
// login for most statements.
PoolOptions erp_pool_options();

class StatementGate;

// Opens the adapter MSSQL_CONN names: "sqlserver://..." or "postgresql://..."
// (also "postgres://"). Connects lazily; call ping(). Throws DbError. The
// stand-in's statements pass postgres_gate (null: no limit); SQL Server
// runs on a machine of its own and is not limited.
std::shared_ptr<ErpDb> open_erp(const std::string& url, const Settings& settings = Settings{},
                                std::shared_ptr<StatementGate> postgres_gate = nullptr);

}  // namespace korvel::db
