/*
 * Answers two order reads over HTTP: the whole order as JSON, and whether an id exists. Both
 * handlers run the database read inside a failure table, which turns an exception into an error
 * reply, and build the body only after the read has succeeded.
 */
#include "orders/order_handlers.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "deps/app_deps.h"
#include "http/failures.h"
#include "orders/order_read.h"
#include "authz/piyasa_scope.h"

namespace korvel::orders {
namespace {

const http::FailureTable kReadFailures{
    {http::Caught::not_found, 404, "Sipariş bulunamadı: {}"},
    {http::Caught::any, 500, "Veritabanı hatası: {}"},
};

const http::FailureTable kExistsFailures{{http::Caught::any, 500, "db error"}};

}  // namespace

void GetOrderByIDHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string id = req.var("id");
  // Checked before the read, so an empty id answers 400 and not the 404 of an unknown order.
  if (id.empty()) throw http::ErrorReply(400, "Eksik parametre: id");
  logging::outf("📦 /api/order/get/{} çağrıldı", id);

  // The caller's markets come from the request context and limit the read; an order outside them
  // ends in the not_found entry.
  Order order = kReadFailures([&] { return ReadOrderInScope(*deps.erp, *deps.product_groups, *deps.customer_scopes, authz::CallerMarketsOf(req.ctx), id); });

  json::Writer w;
  w.begin_object().key("header");
  WriteOrderHeader(w, order.header);
  w.key("lines").begin_array();
  for (const auto& line : order.lines) WriteOrderDetail(w, line);
  w.end_array().end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void OrderExistsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  bool exists = kExistsFailures([&] { return OrderExists(*deps.erp, req.var("id")); });
  json::Writer w;
  w.begin_object().key("exists").boolean(exists).end_object();
  // This answer never declared a type of its own; clients have always
  // received it as the plain text that the body sniffs as.
  http::write_json(res, 200, std::move(w).finish(), "text/plain; charset=utf-8");
}

}  // namespace korvel::orders
