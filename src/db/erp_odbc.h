#pragma once
// SQL Server through unixODBC and FreeTDS.
#include "db/erp.h"
#include "db/pool.h"

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>
#include <memory>
#include <string>

namespace korvel::db {

// "sqlserver://user:password@host:1433?databaseName=VARNE_V3" as an ODBC
// connection string for the FreeTDS driver. Throws DbError when the URL
// cannot be read. driver is the odbcinst.ini driver name.
std::string odbc_connection_string(const std::string& url, const std::string& driver);

// A T-SQL statement with parameters as one sp_executesql call with ODBC
// markers for the values, so that the statement text itself keeps its
// @p1... and @Name parameters exactly as written. Without parameters the
// text is sent unchanged.
std::string sp_executesql_call(const std::string& tsql, const Params& params);
// Several such calls as one batch, each with the same parameters: its
// markers are the parameters once per statement, in order.
std::string sp_executesql_batch(const std::vector<std::string>& tsqls, const Params& params);

// The T-SQL parameter name of params[i]: its own name, else p1, p2, ...
std::string parameter_name(const Params& params, size_t i);
// "@p1 nvarchar(max), @Flag bit, ...": how the service declares its
// parameters to SQL Server, by their kinds.
std::string tsql_parameter_declarations(const Params& params);
// text with every single quote doubled, for an N'...' literal.
std::string tsql_quoted(std::string_view text);

// The connection attributes set before a login, as (attribute, value):
// the login time-out and the connection time-out, both login_timeout
// seconds, so an unreachable server fails a login within that time.
std::vector<std::pair<long, unsigned long>> odbc_connect_attributes(long login_timeout);

// Reads one column of the current row as UTF-8 text through get_data, a
// call of SQLGetData for SQL_C_WCHAR into a buffer of the given bytes that
// returns its SQLRETURN and sets the indicator. Long values come in pieces
// (SQL_SUCCESS_WITH_INFO until the last); SQL_NULL_DATA gives nullopt.
using WideGetData = std::function<short(char16_t* buffer, long bytes, long* indicator)>;
std::optional<std::string> read_wide_column(const WideGetData& get_data);

// What a SQL Server transaction needs of its connection: the pooled ODBC
// connection is one, a test gives its own.
class OdbcTxConnection {
 public:
  virtual ~OdbcTxConnection() = default;
  virtual ResultSet exec(const std::string& tsql, const Params& params) = 0;
  virtual void set_autocommit(bool on) = 0;
  virtual void end_transaction(bool commit) = 0;
  // The connection is not fit for reuse (its transaction state is unknown).
  virtual void mark_broken() = 0;
};

// A transaction on the connection: autocommit off at the start; commit()
// asks XACT_STATE() first when a statement ran, because SQL Server ends a
// transaction by itself on some errors, and rolls back and throws unless
// the transaction is still whole (1).
std::unique_ptr<ErpTx> odbc_transaction(std::unique_ptr<OdbcTxConnection> connection);

class OdbcConnection;

class OdbcErpDb : public ErpDb {
 public:
  // driver: the ODBC driver name; login_timeout: seconds a login may take.
  OdbcErpDb(const std::string& url, const std::string& driver, long login_timeout);
  ~OdbcErpDb() override;
  ErpDialect dialect() const override { return ErpDialect::SqlServer; }
  void ping() override;
  ResultSet query(const ErpStatement& stmt, const Params& params, std::chrono::seconds timeout) override;
  std::vector<ResultSet> query_batch(const std::vector<const ErpStatement*>& stmts, const Params& params) override;
  std::unique_ptr<ErpTx> begin() override;
  PoolStats stats() override { return pool_->stats(); }

 private:
  std::string connection_string_;
  std::unique_ptr<Pool<OdbcConnection>> pool_;
};

}  // namespace korvel::db
