#pragma once
// GET /api/order/get/{id} and GET /api/order/check/{id}. Neither is limited
// by market: whoever may view orders may open any order by its identifier.
#include "db/erp.h"
#include "http/message.h"

namespace korvel::app {
struct AppDeps;
}

namespace korvel::orders {

void GetOrderByIDHandler(db::ErpDb& erp, http::Request& req, http::Response& res);
void OrderExistsHandler(db::ErpDb& erp, http::Request& req, http::Response& res);

http::Handler MakeGetOrderByIDHandler(const app::AppDeps& deps);
http::Handler MakeOrderExistsHandler(const app::AppDeps& deps);

}  // namespace korvel::orders
