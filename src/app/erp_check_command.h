#pragma once
// `korvel-server check-erp [--json]`: the go-live check of every ERP
// statement against the ERP that MSSQL_CONN names (see db/erp_check.h).
#include "db/erp_columns.h"

#include <vector>

namespace korvel::app {

// The columns every reader of an ERP statement declares.
std::vector<db::ErpReader> ErpReaders();

// Runs the check with the service's settings; prints one line per statement
// and a summary (or the JSON form); returns 0 when every statement passed.
int run_erp_check(bool json);

}  // namespace korvel::app
