#pragma once
// Which accounts a caller may read statements of, and the text spliced into
// the statement queries for it. An administrator reads every account; any
// other caller only the customers the customer list shows that caller
// (company 1, not blocked, in one of the caller's markets), so a statement
// or PDF of another market's customer answers as not found.
#include "authz/piyasa_filter.h"
#include "db/erp.h"

#include <string>
#include <string_view>

namespace korvel::finance {

struct AccountScope {
  bool all = false;           // an administrator: no account condition
  std::string market_filter;  // otherwise: the caller's market condition on f.CustomerAtt01
  db::ErpStatement accounts;  // and the caller's customers, as a subquery
};

// The caller's scope.
AccountScope StatementAccountScope(const authz::CallerMarkets& markets);

// False when the scope is limited and no account of it matches pattern (a
// LIKE pattern with its percent signs). Throws db::DbError.
bool ScopeHasAccount(db::ErpDb& erp, const AccountScope& scope, const std::string& pattern);

// The statement with {{ACCOUNT_SCOPE}} replaced by "1=1" or by
// "column IN (subquery)"; column comes from the calling code.
db::ErpStatement WithAccountScope(const db::ErpStatement& stmt, const AccountScope& scope, std::string_view column);

// The statement with {{PARISLEMLER}} replaced by the markers of count list
// parameters numbered from first (@p4,@p5 / $4,$5), or by the empty-text
// literal '' when count is 0.
db::ErpStatement WithParamList(const db::ErpStatement& stmt, std::string_view placeholder, size_t first, size_t count);

// "ABC1234" is searched as "ABC 1234": a 7-byte code with an ASCII digit
// gets a blank after its third byte; every other code stays as it is.
std::string NormalizeAccountCode(std::string_view code);

}  // namespace korvel::finance
