#pragma once
// Market ("piyasa") scoping of ERP queries. A caller who is not an
// administrator sees only rows of customers in one of the caller's markets.
// The fragments built here are the only text ever spliced into ERP
// statements: they contain the column expression given by the calling code
// (never anything from a request) and codes written as SQL string literals
// with every inner single quote doubled. (Where the codes of a request come
// from: piyasa_scope.h.)
#include <string>
#include <string_view>
#include <vector>

namespace korvel::authz {

// "column IN ('A','B')" with the codes upper-cased (language-neutral: i
// becomes I) and trimmed, blank codes skipped; "1=0" when none remain.
// The caller compares with an upper-cased column, e.g. "UPPER(f2.CustomerAtt01)".
std::string BuildINClause(std::string_view column, const std::vector<std::string>& codes);

// Whose markets a request may see: what feature code is given instead of
// the request (handlers take it from the context with CallerMarketsOf).
struct CallerMarkets {
  bool is_admin = false;              // sees every market
  std::vector<std::string> codes;     // the attached codes otherwise
};

// The caller's market condition on column: "1=1" for an administrator,
// "1=0" without codes (no market, scope not loaded, no claims), otherwise
// "column IN (...)" with the codes exactly as stored.
std::string BuildMSSQLPiyasaFilter(const CallerMarkets& markets, std::string_view column);

}  // namespace korvel::authz
