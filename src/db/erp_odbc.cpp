#include "db/erp_odbc.h"

#include "base/env_files.h"
#include "http/message.h"
#include "base/utf8.h"

#include <sql.h>
#include <sqlext.h>

#include <fmt/format.h>

#include <cstring>
#include "base/url_text.h"

namespace korvel::db {
namespace {

// ODBC connection-string values in braces, with "}" doubled.
std::string braced(std::string_view v) {
  std::string out = "{";
  for (char c : v) {
    if (c == '}') out.push_back('}');
    out.push_back(c);
  }
  out.push_back('}');
  return out;
}

std::string tsql_type(const Param& p) {
  switch (p.kind) {
    case Param::Kind::Int: return "bigint";
    case Param::Kind::Float: return "float";
    case Param::Kind::Bool: return "bit";
    case Param::Kind::Time: return "datetime2";
    default: return "nvarchar(max)";
  }
}

std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle, std::string* state_out = nullptr) {
  std::string out;
  SQLCHAR state[6];
  SQLINTEGER native = 0;
  SQLCHAR text[1024];
  SQLSMALLINT len = 0;
  for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len) == SQL_SUCCESS; ++i) {
    if (!out.empty()) out += "; ";
    out += reinterpret_cast<char*>(text);
    if (state_out && state_out->empty()) *state_out = reinterpret_cast<char*>(state);
  }
  return out.empty() ? "unknown ODBC error" : out;
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, std::string_view what) {
  if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) return;
  std::string state;
  std::string msg = diagnostics(type, handle, &state);
  throw DbError(fmt::format("mssql: {}: {}", what, msg), state);
}

SQLHENV shared_env() {
  static SQLHENV env = [] {
    SQLHENV e = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e))) throw DbError("mssql: cannot allocate ODBC environment");
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Let the driver manager pool nothing: the service keeps its own pool.
    return e;
  }();
  return env;
}

}  // namespace

std::string odbc_connection_string(const std::string& url, const std::string& driver) {
  constexpr std::string_view scheme = "sqlserver://";
  if (!url.starts_with(scheme)) throw DbError("MSSQL_CONN: expected sqlserver://user:password@host:port?databaseName=...");
  std::string_view rest = std::string_view(url).substr(scheme.size());
  std::string_view query;
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string user, password;
  if (auto at = rest.rfind('@'); at != std::string_view::npos) {
    std::string_view info = rest.substr(0, at);
    rest = rest.substr(at + 1);
    auto colon = info.find(':');
    auto u = text::percent_decode(info.substr(0, colon), false);
    auto p = colon == std::string_view::npos ? std::optional<std::string>("") : text::percent_decode(info.substr(colon + 1), false);
    if (!u || !p) throw DbError("MSSQL_CONN: malformed escape in user or password");
    user = *u;
    password = *p;
  }
  std::string_view hostport = rest, instance;
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    hostport = rest.substr(0, slash);
    instance = rest.substr(slash + 1);
  }
  std::string host(hostport), port = "1433";
  if (auto colon = hostport.rfind(':'); colon != std::string_view::npos) {
    host = std::string(hostport.substr(0, colon));
    port = std::string(hostport.substr(colon + 1));
    if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos)
      throw DbError("MSSQL_CONN: the port must be a number");
  }
  if (host.empty()) throw DbError("MSSQL_CONN: no host");

  std::string database, encrypt;
  for (auto& [k, v] : text::parse_query(query)) {
    std::string key = k;
    for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (key == "databasename" || key == "database") database = v;
    else if (key == "encrypt") encrypt = v;
  }

  std::string cs = fmt::format("Driver={};Server={};", braced(driver), braced(host));
  if (instance.empty()) cs += fmt::format("Port={};", port);
  else cs += fmt::format("Instance={};", braced(instance));
  if (!database.empty()) cs += fmt::format("Database={};", braced(database));
  cs += fmt::format("UID={};PWD={};", braced(user), braced(password));
  cs += "TDS_Version=7.4;ClientCharset=UTF-8;";
  if (encrypt == "true" || encrypt == "strict") cs += "Encryption=require;";
  else if (encrypt == "false" || encrypt == "disable") cs += "Encryption=off;";
  return cs;
}

std::vector<std::pair<long, unsigned long>> odbc_connect_attributes(long login_timeout) {
  auto seconds = static_cast<unsigned long>(login_timeout);
  return {{SQL_ATTR_LOGIN_TIMEOUT, seconds}, {SQL_ATTR_CONNECTION_TIMEOUT, seconds}};
}

std::optional<std::string> read_wide_column(const WideGetData& get_data) {
  std::u16string value;
  char16_t buf[2048];
  while (true) {
    long ind = 0;
    short rc = get_data(buf, static_cast<long>(sizeof buf), &ind);
    if (rc == SQL_NO_DATA) break;
    if (ind == SQL_NULL_DATA) return std::nullopt;
    size_t chars;
    if (ind == SQL_NO_TOTAL || ind >= static_cast<long>(sizeof buf)) chars = sizeof buf / sizeof(char16_t) - 1;
    else chars = static_cast<size_t>(ind) / sizeof(char16_t);
    value.append(buf, chars);
    if (rc == SQL_SUCCESS) break;  // SQL_SUCCESS_WITH_INFO: more pieces follow
  }
  return text::utf16_to_utf8(value);
}

std::string tsql_quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\'') quoted.push_back('\'');
    quoted.push_back(c);
  }
  return quoted;
}

std::string sp_executesql_call(const std::string& tsql, const Params& params) {
  if (params.empty()) return tsql;
  std::string quoted = tsql_quoted(tsql);
  std::string markers;
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) markers += ", ";
    markers += fmt::format("@{} = ?", parameter_name(params, i));
  }
  return fmt::format("EXEC sp_executesql N'{}', N'{}', {}", quoted, tsql_parameter_declarations(params), markers);
}

std::string sp_executesql_batch(const std::vector<std::string>& tsqls, const Params& params) {
  std::string batch;
  for (const auto& tsql : tsqls) {
    if (!batch.empty()) batch += ";\n";
    batch += sp_executesql_call(tsql, params);
  }
  return batch;
}

std::string parameter_name(const Params& params, size_t i) {
  return params[i].name.empty() ? fmt::format("p{}", i + 1) : params[i].name;
}

std::string tsql_parameter_declarations(const Params& params) {
  std::string decl;
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) decl += ", ";
    decl += fmt::format("@{} {}", parameter_name(params, i), tsql_type(params[i]));
  }
  return decl;
}

class OdbcConnection {
 public:
  OdbcConnection(const std::string& connection_string, long login_timeout_seconds) {
    check(SQLAllocHandle(SQL_HANDLE_DBC, shared_env(), &dbc_), SQL_HANDLE_ENV, shared_env(), "allocate connection");
    for (auto [attribute, value] : odbc_connect_attributes(login_timeout_seconds))
      SQLSetConnectAttr(dbc_, static_cast<SQLINTEGER>(attribute), reinterpret_cast<SQLPOINTER>(value), 0);
    SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connection_string.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      std::string msg = diagnostics(SQL_HANDLE_DBC, dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
      dbc_ = SQL_NULL_HDBC;
      throw DbError("mssql: login failed: " + msg);
    }
    connected_ = true;
  }

  ~OdbcConnection() {
    if (connected_) SQLDisconnect(dbc_);
    if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  }

  bool healthy() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return connected_ && dead != SQL_CD_TRUE;
  }

  void set_autocommit(bool on) {
    check(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                            reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, dbc_, "set autocommit");
  }

  void end_transaction(bool commit) {
    check(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK), SQL_HANDLE_DBC, dbc_,
          commit ? "commit" : "rollback");
  }

  ResultSet exec(const std::string& tsql, const Params& params, std::chrono::seconds timeout) {
    ResultSet result;
    bool have_rows = false;
    run(sp_executesql_call(tsql, params), params, 1, timeout, [&](SQLHSTMT stmt, SQLSMALLINT ncols) {
      if (ncols > 0 && !have_rows) {
        have_rows = true;
        read_rows(stmt, ncols, result);
      } else if (ncols == 0) {
        SQLLEN count = 0;
        if (SQL_SUCCEEDED(SQLRowCount(stmt, &count)) && count > 0) result.affected += count;
      }
    });
    return result;
  }

  // Reads: one result set with columns per statement, in order.
  std::vector<ResultSet> exec_batch(const std::vector<std::string>& tsqls, const Params& params) {
    std::vector<ResultSet> results;
    run(sp_executesql_batch(tsqls, params), params, tsqls.size(), std::chrono::seconds{0},
        [&](SQLHSTMT stmt, SQLSMALLINT ncols) {
          if (ncols > 0) read_rows(stmt, ncols, results.emplace_back());
        });
    if (results.size() != tsqls.size())
      throw DbError(fmt::format("mssql: a batch of {} reads gave {} result sets", tsqls.size(), results.size()));
    return results;
  }

 private:
  // Executes call with params bound `repeat` times over, and hands every
  // result (with its column count, 0 for a row count) to each_result.
  template <typename EachResult>
  void run(const std::string& call_text, const Params& params, size_t repeat, std::chrono::seconds timeout,
           EachResult&& each_result) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt), SQL_HANDLE_DBC, dbc_, "allocate statement");
    std::unique_ptr<void, void (*)(void*)> guard(stmt, [](void* h) { SQLFreeHandle(SQL_HANDLE_STMT, h); });
    if (timeout.count() > 0)
      SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout.count())), 0);

    std::vector<std::u16string> buffers;
    std::vector<SQLLEN> lengths(params.size());
    buffers.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      buffers.push_back(text::utf8_to_utf16(params[i].text));
      lengths[i] = params[i].is_null() ? SQL_NULL_DATA : static_cast<SQLLEN>(buffers.back().size() * sizeof(char16_t));
    }
    for (size_t round = 0; round < repeat; ++round) {
      for (size_t i = 0; i < params.size(); ++i) {
        auto& buf = buffers[i];
        SQLULEN column_size = buf.empty() ? 1 : buf.size();
        check(SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(round * params.size() + i + 1), SQL_PARAM_INPUT,
                               SQL_C_WCHAR, column_size > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, column_size, 0,
                               buf.data(), static_cast<SQLLEN>(buf.size() * sizeof(char16_t)), &lengths[i]),
              SQL_HANDLE_STMT, stmt, "bind parameter");
      }
    }

    // The statement goes out as UTF-16, so no client code page ever maps a
    // character of it (a Turkish letter, a quote-like sign in a spliced
    // literal) to something else.
    std::u16string call = text::utf8_to_utf16(call_text);
    SQLRETURN rc = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(call.data()), static_cast<SQLINTEGER>(call.size()));
    check(rc, SQL_HANDLE_STMT, stmt, "execute");
    while (rc != SQL_NO_DATA) {
      SQLSMALLINT ncols = 0;
      SQLNumResultCols(stmt, &ncols);
      each_result(stmt, ncols);
      rc = SQLMoreResults(stmt);
      check(rc, SQL_HANDLE_STMT, stmt, "next result");
    }
  }

  static void read_rows(SQLHSTMT stmt, SQLSMALLINT ncols, ResultSet& result) {
    for (SQLSMALLINT c = 1; c <= ncols; ++c) {
      SQLCHAR name[256];
      SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      SQLDescribeCol(stmt, c, name, sizeof name, &len, &type, &size, &digits, &nullable);
      result.columns.emplace_back(reinterpret_cast<char*>(name));
    }
    while (true) {
      SQLRETURN rc = SQLFetch(stmt);
      if (rc == SQL_NO_DATA) break;
      check(rc, SQL_HANDLE_STMT, stmt, "fetch");
      std::vector<Cell> cells;
      cells.reserve(ncols);
      for (SQLSMALLINT c = 1; c <= ncols; ++c) cells.push_back(read_cell(stmt, c));
      result.rows.emplace_back(std::move(cells));
    }
  }

  static Cell read_cell(SQLHSTMT stmt, SQLSMALLINT col) {
    return read_wide_column([&](char16_t* buffer, long bytes, long* indicator) {
      SQLLEN ind = 0;
      SQLRETURN rc = SQLGetData(stmt, col, SQL_C_WCHAR, buffer, bytes, &ind);
      if (rc != SQL_NO_DATA) check(rc, SQL_HANDLE_STMT, stmt, "read column");
      *indicator = static_cast<long>(ind);
      return static_cast<short>(rc);
    });
  }

  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

namespace {

class OdbcErpTx : public ErpTx {
 public:
  explicit OdbcErpTx(std::unique_ptr<OdbcTxConnection> connection) : conn_(std::move(connection)) {
    try {
      conn_->set_autocommit(false);
    } catch (...) {
      conn_->mark_broken();
      open_ = false;
      throw;
    }
  }
  ~OdbcErpTx() override {
    if (open_) {
      try {
        rollback();
      } catch (...) {
      }
    }
  }
  ResultSet query(const ErpStatement& stmt, const Params& params) override {
    if (!open_) throw DbError("transaction has already been committed or rolled back");
    used_ = true;
    return conn_->exec(stmt.mssql, params);
  }
  void commit() override {
    if (!open_) throw DbError("transaction has already been committed or rolled back");
    // SQL Server ends a transaction by itself on some errors (a deadlock, a
    // doomed transaction); a COMMIT after that would commit only what ran
    // since, or nothing, without an error. Only a transaction that is still
    // whole may be reported as committed.
    if (used_) {
      bool whole = false;
      try {
        auto rs = conn_->exec("SELECT XACT_STATE()", {});
        whole = !rs.empty() && rs.rows.front().int64(0) == 1;
      } catch (...) {
      }
      if (!whole) {
        rollback();
        throw DbError("transaction was rolled back at commit: an earlier statement failed");
      }
    }
    finish(true);
  }
  void rollback() override {
    if (open_) finish(false);
  }

 private:
  void finish(bool commit) {
    if (!open_) throw DbError("transaction has already been committed or rolled back");
    open_ = false;
    try {
      conn_->end_transaction(commit);
      conn_->set_autocommit(true);
    } catch (...) {
      conn_->mark_broken();
      throw;
    }
  }
  std::unique_ptr<OdbcTxConnection> conn_;
  bool open_ = true;
  bool used_ = false;  // a statement ran in this transaction
};

// A pooled connection leased for one transaction.
class LeasedConnection : public OdbcTxConnection {
 public:
  explicit LeasedConnection(Pool<OdbcConnection>::Lease lease) : lease_(std::move(lease)) {}
  ResultSet exec(const std::string& tsql, const Params& params) override {
    return lease_->exec(tsql, params, std::chrono::seconds{0});
  }
  void set_autocommit(bool on) override { lease_->set_autocommit(on); }
  void end_transaction(bool commit) override { lease_->end_transaction(commit); }
  void mark_broken() override { lease_.mark_broken(); }

 private:
  Pool<OdbcConnection>::Lease lease_;
};

}  // namespace

OdbcErpDb::OdbcErpDb(const std::string& url, const std::string& driver, long login_timeout) {
  connection_string_ = odbc_connection_string(url, driver.empty() ? "FreeTDS" : driver);
  pool_ = std::make_unique<Pool<OdbcConnection>>(
      [this, login_timeout] { return std::make_unique<OdbcConnection>(connection_string_, login_timeout); },
      erp_pool_options());
}

OdbcErpDb::~OdbcErpDb() = default;

void OdbcErpDb::ping() {
  auto lease = pool_->acquire();
  try {
    lease->exec("SELECT 1", {}, std::chrono::seconds{15});
  } catch (...) {
    lease.mark_broken();
    throw;
  }
}

ResultSet OdbcErpDb::query(const ErpStatement& stmt, const Params& params, std::chrono::seconds timeout) {
  return pool_->run_retrying_lost_connection(
      [&](Pool<OdbcConnection>::Lease& lease) { return lease->exec(stmt.mssql, params, timeout); });
}

std::vector<ResultSet> OdbcErpDb::query_batch(const std::vector<const ErpStatement*>& stmts, const Params& params) {
  std::vector<std::string> texts;
  for (const auto* stmt : stmts) texts.push_back(stmt->mssql);
  return pool_->run_retrying_lost_connection(
      [&](Pool<OdbcConnection>::Lease& lease) { return lease->exec_batch(texts, params); });
}

std::unique_ptr<ErpTx> odbc_transaction(std::unique_ptr<OdbcTxConnection> connection) {
  return std::make_unique<OdbcErpTx>(std::move(connection));
}

std::unique_ptr<ErpTx> OdbcErpDb::begin() {
  return odbc_transaction(std::make_unique<LeasedConnection>(pool_->acquire()));
}

}  // namespace korvel::db
