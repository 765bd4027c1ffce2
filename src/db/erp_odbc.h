#pragma once
// SQL Server through unixODBC and FreeTDS.
#include "db/erp.h"
#include "db/pool.h"

#include <map>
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

// The T-SQL parameter name of params[i]: its own name, else p1, p2, ...
std::string parameter_name(const Params& params, size_t i);
// "@p1 nvarchar(max), @Flag bit, ...": how the service declares its
// parameters to SQL Server, by their kinds.
std::string tsql_parameter_declarations(const Params& params);
// text with every single quote doubled, for an N'...' literal.
std::string tsql_quoted(std::string_view text);

class OdbcConnection;

class OdbcErpDb : public ErpDb {
 public:
  // driver: the ODBC driver name; login_timeout: seconds a login may take.
  OdbcErpDb(const std::string& url, const std::string& driver, long login_timeout);
  ~OdbcErpDb() override;
  ErpDialect dialect() const override { return ErpDialect::SqlServer; }
  void ping() override;
  ResultSet query(const ErpStatement& stmt, const Params& params, std::chrono::seconds timeout) override;
  std::unique_ptr<ErpTx> begin() override;
  PoolStats stats() override { return pool_->stats(); }

 private:
  std::string connection_string_;
  std::unique_ptr<Pool<OdbcConnection>> pool_;
};

}  // namespace korvel::db
