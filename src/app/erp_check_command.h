#pragma once
// `korvel-server check-erp [--json]`: the go-live check of every ERP
// statement against the ERP that MSSQL_CONN names (see db/erp_check.h).
#include "db/erp_columns.h"
#include "db/param.h"

#include <map>
#include <string>
#include <vector>

namespace korvel::app {

// The columns every reader of an ERP statement declares.
std::vector<db::ErpReader> ErpReaders();

// The parameters of the statements the service binds not all as text, in
// their kinds, so that SQL Server compiles them as it will be sent them
// (the order list's page size is a number: TOP takes no text).
std::map<std::string, db::Params, std::less<>> ErpBoundParams();

// Runs the check with the service's settings; prints one line per statement
// and a summary (or the JSON form); returns 0 when every statement passed.
int run_erp_check(bool json);

}  // namespace korvel::app
