#pragma once
// GET /api/order/get/{id} and GET /api/order/check/{id}. Neither is limited
// by market: whoever may view orders may open any order by its identifier.
#include "deps/app_deps.h"

namespace korvel::orders {

void GetOrderByIDHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void OrderExistsHandler(const AppDeps& deps, http::Request& req, http::Response& res);


}  // namespace korvel::orders
