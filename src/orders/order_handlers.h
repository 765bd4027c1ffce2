#pragma once
// The order routes: reading one order, asking whether it exists, checking
// the variants of an order's lines, creating and updating an order.
//
// A caller who is not an administrator reads, creates and updates only
// orders of customers in the caller's markets; another order answers as
// not found, a new order for another customer is refused with 403.
// GET /api/order/check/{id} answers only whether an id exists and is not
// limited.
#include "deps/app_deps.h"

namespace korvel::orders {

void GetOrderByIDHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void OrderExistsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/order/validate
void ValidateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/order/create
void CreateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res);
// POST /api/order/update
void UpdateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res);


}  // namespace korvel::orders
