#pragma once
// GET /api/orders/list, GET /api/orders/close-ready,
// POST /api/orders/bulk-close and GET /api/orders/export: the open orders
// of the caller's markets, the closing of those packed in full, and the
// list as a workbook.
#include "deps/app_deps.h"

namespace korvel::orders {

void OrderListRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void OrderCloseReadyListRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void OrderBulkCloseRoute(const AppDeps& deps, http::Request& req, http::Response& res);
void OrderListExcelRoute(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::orders
