/*
 * Runs ERP statements on PostgreSQL by passing the pg text of each to a connection pool, alone, as
 * a batch or inside a transaction.
 */
#pragma once
#include "db/erp.h"
#include "db/erp_odbc.h"
#include "db/pg.h"

namespace korvel::db {

class PgErpDb : public ErpDb {
 public:
  explicit PgErpDb(const std::string& url, std::shared_ptr<StatementGate> gate = nullptr);
  ErpDialect dialect() const override { return ErpDialect::Postgres; }
  void ping() override;
  ResultSet query(const ErpStatement& stmt, const Params& params, std::chrono::seconds timeout) override;
  std::vector<ResultSet> query_batch(const std::vector<const ErpStatement*>& stmts, const Params& params) override;
  std::unique_ptr<ErpTx> begin() override;
  PoolStats stats() override { return pool_->stats(); }

 private:
  // Set once in the constructor, which throws rather than leave it null.
  std::shared_ptr<PgPool> pool_;
};

}  // namespace korvel::db
