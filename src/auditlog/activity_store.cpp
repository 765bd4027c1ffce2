#include "auditlog/activity_store.h"

#include "db/pg.h"
#include "sql/statements.h"

namespace korvel::auditlog {
namespace {

// SQLSTATE classes 22 (data exception) and 23 (integrity constraint) are
// about the rows themselves; anything else (a lost connection, a database
// starting up or out of space, a missing table) would refuse every row
// alike, so the rows wait rather than being lost.
bool refused_for_its_data(const db::DbError& e) {
  return e.sqlstate.starts_with("22") || e.sqlstate.starts_with("23");
}

enum class Result { stored, refused, unavailable };

Result store(db::PgPool& pool, const std::vector<ActivityRow>& rows, StoreVia via, std::string& error) {
  try {
    auto lease = pool.acquire();
    try {
      if (via == StoreVia::copy) {
        std::string data;
        for (const auto& row : rows) AppendCopyLine(data, row);
        lease->copy_in(sql::app::activity_copy, data);
      } else if (via == StoreVia::copy_skipping_stored) {
        std::string data;
        for (const auto& row : rows) AppendCopyLine(data, row);
        lease->exec("BEGIN");
        try {
          lease->exec(sql::app::activity_replay_stage);
          lease->copy_in(sql::app::activity_replay_copy, data);
          lease->exec(sql::app::activity_replay_insert);
          lease->exec("COMMIT");
        } catch (const db::DbError&) {
          try {
            if (lease->healthy()) lease->exec("ROLLBACK");
          } catch (const db::DbError&) {
            lease.mark_broken();
          }
          throw;
        }
      } else {
        lease->exec(sql::app::activity_insert_burst, {db::Param::str(JsonRecords(rows))});
      }
      return Result::stored;
    } catch (const db::DbError& e) {
      if (!lease->healthy()) lease.mark_broken();
      throw;
    }
  } catch (const db::DbError& e) {
    error = e.what();
    return refused_for_its_data(e) ? Result::refused : Result::unavailable;
  } catch (const std::exception& e) {
    error = e.what();
    return Result::unavailable;
  }
}

}  // namespace

StoreOutcome StoreRows(db::PgPool& pool, const std::vector<ActivityRow>& rows, StoreVia via,
                       const std::function<void(const std::string&)>& on_refused) {
  StoreOutcome out;
  if (rows.empty()) return out;
  if (rows.size() > 1) {
    Result r = store(pool, rows, via, out.error);
    if (r == Result::stored) {
      out.handled = rows.size();
      return out;
    }
    if (r == Result::unavailable) {
      out.unavailable = true;
      return out;
    }
    out.error.clear();
  }
  // One by one: only a row the database refuses is lost.
  for (const auto& row : rows) {
    std::string error;
    Result r = store(pool, {row}, StoreVia::statement, error);
    if (r == Result::unavailable) {
      out.unavailable = true;
      out.error = std::move(error);
      return out;
    }
    if (r == Result::refused) {
      ++out.refused;
      if (on_refused) on_refused(error);
    }
    ++out.handled;
  }
  return out;
}

}  // namespace korvel::auditlog
