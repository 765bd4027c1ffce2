#pragma once
// GET /api/order/pdf/{id}: the printable order form of one order.
#include "deps/app_deps.h"

namespace korvel::orders {

void OrderPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::orders
