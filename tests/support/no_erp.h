#pragma once
// An ERP handle for tests whose code under test takes its reads injected:
// every call fails, so a test that reaches the database by mistake says so.
#include "db/erp.h"

#include <chrono>
#include <memory>

namespace korvel::testing {

struct NoErp : db::ErpDb {
  db::ErpDialect dialect() const override { return db::ErpDialect::Postgres; }
  void ping() override { throw db::DbError("no database"); }
  db::ResultSet query(const db::ErpStatement&, const db::Params&, std::chrono::seconds) override {
    throw db::DbError("no database");
  }
  std::unique_ptr<db::ErpTx> begin() override { throw db::DbError("no database"); }
};

}  // namespace korvel::testing
