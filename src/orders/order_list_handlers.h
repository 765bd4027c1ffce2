#pragma once
// GET /api/orders/list, GET /api/orders/close-ready and
// POST /api/orders/bulk-close: the open orders of the caller's markets, and
// the closing of those packed in full.
#include "deps/app_deps.h"

namespace korvel::orders {

void OrderListRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void OrderCloseReadyListRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void OrderBulkCloseRoute(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::orders
