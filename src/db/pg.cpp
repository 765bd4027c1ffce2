#include "db/pg.h"
#include "db/statement_gate.h"


#include <fmt/format.h>

#include <poll.h>

namespace korvel::db {
namespace {

std::string trim_message(const char* msg) {
  std::string s = msg ? msg : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

PgConnection::PgConnection(const std::string& conninfo, StatementGate* gate) : gate_(gate) {
  conn_ = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string msg = trim_message(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw DbError(msg);
  }
  PQsetClientEncoding(conn_, "UTF8");
}

PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

bool PgConnection::healthy() const {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return false;
  pollfd fd{PQsocket(conn_), POLLIN, 0};
  return poll(&fd, 1, 0) == 0;
}

namespace {

[[noreturn]] void throw_result_error(PGconn* conn, PGresult* res) {
  const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  std::string msg = primary ? std::string(primary) : trim_message(PQerrorMessage(conn));
  throw DbError(msg, state ? state : "");
}

bool failed(PGresult* res) {
  auto status = PQresultStatus(res);
  return status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK;
}

}  // namespace

// Statements with parameters are prepared once per connection and then only
// executed, so the server does not parse and plan the same text on every
// request. Texts built per caller (a market filter) would fill the cache, so
// it stops growing at a fixed size and later texts run unprepared.
const std::string* PgConnection::prepared_name(const std::string& text) {
  if (auto it = prepared_.find(text); it != prepared_.end()) return &it->second;
  if (prepared_.size() >= kMaxPrepared) return nullptr;
  std::string name = "k" + std::to_string(prepared_.size() + 1);
  PGresult* res = PQprepare(conn_, name.c_str(), text.c_str(), 0, nullptr);
  std::unique_ptr<PGresult, decltype(&PQclear)> guard(res, &PQclear);
  if (failed(res)) throw_result_error(conn_, res);
  return &prepared_.emplace(text, std::move(name)).first->second;
}

PgConnection::Description PgConnection::describe(std::string_view sql) {
  std::string text(sql);
  // Inside a transaction a statement that does not compile would abort it;
  // a savepoint keeps the transaction usable for the next description.
  const bool in_tx = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
  if (in_tx) exec("SAVEPOINT korvel_describe");
  std::unique_ptr<PGresult, decltype(&PQclear)> prepared(PQprepare(conn_, "", text.c_str(), 0, nullptr), &PQclear);
  if (failed(prepared.get())) {
    if (in_tx) PQclear(PQexec(conn_, "ROLLBACK TO SAVEPOINT korvel_describe"));
    throw_result_error(conn_, prepared.get());
  }
  std::unique_ptr<PGresult, decltype(&PQclear)> res(PQdescribePrepared(conn_, ""), &PQclear);
  if (failed(res.get())) throw_result_error(conn_, res.get());
  // After the description: the release runs as the unnamed statement too.
  if (in_tx) exec("RELEASE SAVEPOINT korvel_describe");
  Description out;
  for (int i = 0; i < PQnfields(res.get()); ++i) out.columns.emplace_back(PQfname(res.get(), i), PQftype(res.get(), i));
  for (int i = 0; i < PQnparams(res.get()); ++i) out.params.push_back(PQparamtype(res.get(), i));
  return out;
}

namespace {

std::vector<const char*> param_values(const Params& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p.is_null() ? nullptr : p.text.c_str());
  return values;
}

ResultSet to_result_set(PGresult* res) {
  ResultSet rs;
  int ncols = PQnfields(res);
  for (int c = 0; c < ncols; ++c) rs.columns.emplace_back(PQfname(res, c));
  int nrows = PQntuples(res);
  rs.rows.reserve(nrows);
  for (int r = 0; r < nrows; ++r) {
    std::vector<Cell> cells;
    cells.reserve(ncols);
    for (int c = 0; c < ncols; ++c) {
      if (PQgetisnull(res, r, c)) cells.emplace_back(std::nullopt);
      else cells.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
    }
    rs.rows.emplace_back(std::move(cells));
  }
  rs.command_tag = PQcmdStatus(res);
  const char* affected = PQcmdTuples(res);
  if (affected && *affected) rs.affected = std::strtoll(affected, nullptr, 10);
  return rs;
}

}  // namespace

ResultSet PgConnection::exec(std::string_view sql, const Params& params) {
  auto values = param_values(params);
  std::string text(sql);
  const std::string* name = params.empty() ? nullptr : prepared_name(text);
  auto turn = enter(gate_);
  PGresult* res = name ? PQexecPrepared(conn_, name->c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                        nullptr, 0)
                       : PQexecParams(conn_, text.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                      nullptr, nullptr, 0);
  std::unique_ptr<PGresult, decltype(&PQclear)> guard(res, &PQclear);
  if (failed(res)) throw_result_error(conn_, res);
  return to_result_set(res);
}

std::vector<ResultSet> PgConnection::exec_batch(const std::vector<std::string_view>& sqls, const Params& params) {
  auto values = param_values(params);
  // Prepared beforehand: preparing inside the pipeline would need its own
  // result handling for a step that runs once per connection.
  std::vector<std::string> texts(sqls.begin(), sqls.end());
  std::vector<const std::string*> names;
  for (const auto& text : texts) names.push_back(params.empty() ? nullptr : prepared_name(text));
  auto turn = enter(gate_);
  if (PQenterPipelineMode(conn_) != 1) throw DbError(trim_message(PQerrorMessage(conn_)));
  bool sent = true;
  for (size_t i = 0; sent && i < texts.size(); ++i) {
    sent = names[i] ? PQsendQueryPrepared(conn_, names[i]->c_str(), static_cast<int>(values.size()), values.data(),
                                          nullptr, nullptr, 0) == 1
                    : PQsendQueryParams(conn_, texts[i].c_str(), static_cast<int>(values.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0) == 1;
  }
  if (!sent || PQpipelineSync(conn_) != 1) {
    // The session's state is unknown: the pool does not take it back.
    std::string msg = trim_message(PQerrorMessage(conn_));
    throw DbError(msg.empty() ? "could not send the statements" : msg, "08006");
  }
  // Every statement's results, then the sync point, are read whatever
  // happens, so the session is ready for its next use. After a failure the
  // server skips the rest of the batch (PGRES_PIPELINE_ABORTED).
  std::vector<ResultSet> out;
  std::unique_ptr<PGresult, decltype(&PQclear)> first_error(nullptr, &PQclear);
  for (size_t i = 0; i < texts.size(); ++i) {
    while (PGresult* res = PQgetResult(conn_)) {
      std::unique_ptr<PGresult, decltype(&PQclear)> guard(res, &PQclear);
      auto status = PQresultStatus(res);
      if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) out.push_back(to_result_set(res));
      else if (!first_error && status != PGRES_PIPELINE_ABORTED) first_error = std::move(guard);
    }
    if (PQstatus(conn_) == CONNECTION_BAD) break;
  }
  bool synced = false;
  for (int nulls = 0; nulls < 2 && PQstatus(conn_) != CONNECTION_BAD;) {
    PGresult* res = PQgetResult(conn_);
    if (!res) {
      ++nulls;  // none is expected before the sync point
      continue;
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> guard(res, &PQclear);
    if (PQresultStatus(res) == PGRES_PIPELINE_SYNC) {
      synced = true;
      break;
    }
  }
  if (synced) PQexitPipelineMode(conn_);
  if (first_error) throw_result_error(conn_, first_error.get());
  if (!synced || out.size() != texts.size()) {
    std::string msg = trim_message(PQerrorMessage(conn_));
    throw DbError(msg.empty() ? "the connection was lost during a batch" : msg, "08006");
  }
  return out;
}

int64_t PgConnection::copy_in(std::string_view copy_sql, std::string_view data) {
  std::unique_ptr<PGresult, decltype(&PQclear)> start(PQexec(conn_, std::string(copy_sql).c_str()), &PQclear);
  if (PQresultStatus(start.get()) != PGRES_COPY_IN) throw_result_error(conn_, start.get());
  // libpq takes the data in pieces of at most INT_MAX bytes; smaller pieces
  // keep its send buffer small.
  constexpr size_t kPiece = 1 << 20;
  bool sent = true;
  for (size_t at = 0; sent && at < data.size(); at += kPiece) {
    auto piece = data.substr(at, kPiece);
    sent = PQputCopyData(conn_, piece.data(), static_cast<int>(piece.size())) == 1;
  }
  if (!sent || PQputCopyEnd(conn_, nullptr) != 1) throw DbError(trim_message(PQerrorMessage(conn_)));
  std::unique_ptr<PGresult, decltype(&PQclear)> end(PQgetResult(conn_), &PQclear);
  // The session is ready for the next statement only once every result
  // of this one has been read.
  while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
  if (!end || PQresultStatus(end.get()) != PGRES_COMMAND_OK) throw_result_error(conn_, end.get());
  const char* affected = PQcmdTuples(end.get());
  return affected && *affected ? std::strtoll(affected, nullptr, 10) : 0;
}

PgTx::PgTx(PgPool& pool) : lease_(pool.acquire()) {
  try {
    lease_->exec("BEGIN");
  } catch (...) {
    lease_.mark_broken();
    open_ = false;
    throw;
  }
}

PgTx PgPool::begin() {
  try {
    return PgTx(*this);
  } catch (const DbError& e) {
    throw TxBeginError(e.what(), e.sqlstate);
  }
}

PgTx::~PgTx() {
  if (!open_) return;
  try {
    rollback();
  } catch (...) {
    lease_.mark_broken();
  }
}

ResultSet PgTx::exec(std::string_view sql, const Params& params) {
  if (!open_) throw DbError("transaction has already been committed or rolled back");
  try {
    return lease_->exec(sql, params);
  } catch (...) {
    if (!lease_->healthy()) lease_.mark_broken();
    throw;
  }
}

void PgTx::commit() {
  if (!open_) throw DbError("transaction has already been committed or rolled back");
  open_ = false;
  ResultSet rs;
  try {
    rs = lease_->exec("COMMIT");
  } catch (const DbError& e) {
    lease_.mark_broken();
    throw TxCommitError(e.what(), e.sqlstate);
  } catch (...) {
    lease_.mark_broken();
    throw;
  }
  // After a failed statement PostgreSQL answers COMMIT with the tag
  // ROLLBACK and no error: nothing was written, and the caller must know.
  if (rs.command_tag != "COMMIT")
    throw TxCommitError("transaction was rolled back at commit: an earlier statement failed");
}

void PgTx::rollback() {
  if (!open_) return;
  open_ = false;
  try {
    lease_->exec("ROLLBACK");
  } catch (...) {
    lease_.mark_broken();
    throw;
  }
}

PgPool::PgPool(std::string conninfo, PoolOptions options, std::shared_ptr<StatementGate> gate)
    : conninfo_(std::move(conninfo)),
      gate_(std::move(gate)),
      pool_([this] { return std::make_unique<PgConnection>(conninfo_, gate_.get()); }, options) {}

std::shared_ptr<PgPool> PgPool::open(const std::string& conninfo, PoolOptions options,
                                     std::shared_ptr<StatementGate> gate) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), &err);
  if (!opts) {
    std::string msg = err ? trim_message(err) : "invalid connection string";
    if (err) PQfreemem(err);
    throw DbError(msg);
  }
  PQconninfoFree(opts);
  return std::make_shared<PgPool>(conninfo, options, std::move(gate));
}

void PgPool::ping() {
  auto lease = pool_.acquire();
  try {
    lease->exec("SELECT 1");
  } catch (...) {
    lease.mark_broken();
    throw;
  }
}

ResultSet PgPool::query(std::string_view sql, const Params& params) {
  auto lease = pool_.acquire();
  try {
    return lease->exec(sql, params);
  } catch (...) {
    if (!lease->healthy()) lease.mark_broken();
    throw;
  }
}

PoolOptions app_pool_options(const Settings& settings) {
  using namespace std::chrono_literals;
  // Every open connection may stay idle: with fewer, each burst above the
  // idle limit closes connections only to open them again a moment later,
  // and a new PostgreSQL session costs far more than the statements of a
  // request. POSTGRES_MAX_IDLE_CONNS can still set a lower limit (10 keeps
  // fewer sessions on a shared server).
  return PoolOptions{static_cast<int>(settings.postgres_max_open_conns),
                     static_cast<int>(settings.postgres_max_idle_conns),
                     std::chrono::duration_cast<std::chrono::seconds>(30min),
                     std::chrono::duration_cast<std::chrono::seconds>(5min)};
}

}  // namespace korvel::db
