#pragma once
// Writing activity rows to mk_user_activity_log, and telling a row the
// database refuses (bad data: that row alone is lost) from a database that
// takes nothing right now (down, restarting, out of space: the rows wait in
// the spool).
#include "auditlog/activity_rows.h"

#include <functional>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::auditlog {

enum class StoreVia {
  copy,       // one COPY for all rows: the fast way for new entries
  statement,  // one statement for all rows that skips rows already stored
  // One COPY into a table of the transaction, then one insert from it that
  // skips rows already stored: the spool's replay, as fast as a COPY.
  copy_skipping_stored,
};

struct StoreOutcome {
  size_t handled = 0;  // rows[0..handled) are stored or refused
  size_t refused = 0;  // of those, rows the database refused (lost)
  bool unavailable = false;  // the database took nothing from rows[handled] on
  std::string error;         // why, when unavailable
};

// Writes rows. When the database refuses the burst because of its data,
// the rows are written one by one so that only a refused row is lost;
// each refusal's message goes to on_refused.
StoreOutcome StoreRows(db::PgPool& pool, const std::vector<ActivityRow>& rows, StoreVia via,
                       const std::function<void(const std::string&)>& on_refused);

}  // namespace korvel::auditlog
