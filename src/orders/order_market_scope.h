#pragma once
// Whether the caller may open one order by its id: an administrator may open
// any order, everyone else only orders of customers in the caller's markets.
#include "db/erp.h"
#include "http/message.h"

#include <string>

namespace korvel::orders {

// False for an unknown order too, so callers answer both the same way.
// Throws db::DbError when the look-up fails.
bool OrderInCallerScope(db::ErpDb& erp, const http::RequestContext& ctx, const std::string& order_id);

}  // namespace korvel::orders
