#include "orders/order_handlers.h"

#include "deps/app_deps.h"
#include "base/log.h"
#include "http/reply.h"
#include "base/json_writer.h"
#include "orders/order_read.h"
#include "orders/order_scope.h"

namespace korvel::orders {

void GetOrderByIDHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string id = req.var("id");
  if (id.empty()) return http::write_error(res, 400, "Eksik parametre: id");
  logging::outf("📦 /api/order/get/{} çağrıldı", id);

  Order order;
  try {
    order = GetOrderByID(*deps.erp, id);
  } catch (const OrderNotFound&) {
    return http::write_error(res, 404, "Sipariş bulunamadı: " + id);
  } catch (const std::exception& e) {
    return http::write_error(res, 500, std::string("Veritabanı hatası: ") + e.what());
  }
  try {
    // An order outside the caller's markets is not there for the caller.
    if (!CustomerInScope(*deps.erp, MarketScopeOf(req.ctx), order.header.CurrAccCode.value))
      return http::write_error(res, 404, "Sipariş bulunamadı: " + id);
  } catch (const std::exception& e) {
    return http::write_error(res, 500, std::string("Veritabanı hatası: ") + e.what());
  }

  json::Writer w;
  w.begin_object().key("header");
  WriteOrderHeader(w, order.header);
  w.key("lines").begin_array();
  for (const auto& line : order.lines) WriteOrderDetail(w, line);
  w.end_array().end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void OrderExistsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  int64_t count = 0;
  try {
    auto rs = deps.erp->query(db::erp_statement("order_exists"), {db::Param::str(req.var("id"))});
    if (!rs.empty()) count = rs.rows.front().int64(0);
  } catch (const std::exception&) {
    return http::write_error(res, 500, "db error");
  }
  json::Writer w;
  w.begin_object().key("exists").boolean(count > 0).end_object();
  // This answer never declared a type of its own; clients have always
  // received it as the plain text that the body sniffs as.
  http::write_json(res, 200, std::move(w).finish(), "text/plain; charset=utf-8");
}

}  // namespace korvel::orders
