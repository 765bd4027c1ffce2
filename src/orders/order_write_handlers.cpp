// POST /api/order/validate, /api/order/create and /api/order/update.
#include "auth/claims.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "http/reply.h"
#include "orders/order_handlers.h"
#include "orders/order_read.h"
#include "orders/order_scope.h"
#include "orders/order_validation.h"
#include "orders/order_write.h"
#include "users/user_from_claims.h"

namespace korvel::orders {
namespace {

struct OrderRequest {
  OrderHeader header;
  std::vector<OrderDetail> lines;
};

// {"header": OrderHeader, "lines": [OrderDetail...]}; throws json::DecodeError.
OrderRequest decode_order(std::string_view body) {
  auto obj = json::decode_object(body);
  OrderRequest out;
  if (const auto* h = json::find(obj, "header"); h && !h->is_null()) out.header = ReadOrderHeader(json::as_object(*h, "header"));
  if (const auto* l = json::find(obj, "lines"); l && !l->is_null()) {
    if (!l->is_array()) throw json::DecodeError("lines: not a list");
    for (const auto& v : l->as_array()) out.lines.push_back(ReadOrderDetail(json::as_object(v, "line")));
  }
  return out;
}

void write_validation_error(http::Response& res, const ValidationError& e) {
  http::write_json(res, 400, ValidationErrorJson(e), "application/json");
}

}  // namespace

void ValidateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  OrderRequest order;
  try {
    order = decode_order(req.body);
  } catch (const std::exception& e) {
    return http::write_error(res, 400, std::string("JSON parse hatası: ") + e.what());
  }
  std::vector<InvalidVariant> invalid;
  try {
    invalid = ValidateOrderVariants(*deps.erp, order.lines);
  } catch (const std::exception& e) {
    return http::write_error(res, 500, std::string("Validate error: ") + e.what());
  }
  http::write_json(res, 200, ValidationAnswerJson(invalid));
}

void CreateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  auto user = users::UserFromClaims(claims.get());
  if (!user) return http::write_error(res, 401, "Yetkisiz");

  OrderRequest order;
  try {
    order = decode_order(req.body);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "Geçersiz JSON");
  }

  InsertedOrder created;
  try {
    std::string customer = order.header.CurrAccCode.value;
    if (!CustomerInScope(*deps.erp, MarketScopeOf(req.ctx), customer))
      return http::write_error(res, 403, "Bu müşteri için sipariş yetkiniz yok: " + customer);
    created = InsertOrder(*deps.erp, std::move(order.header), std::move(order.lines), user);
  } catch (const ValidationError& e) {
    return write_validation_error(res, e);
  } catch (const std::exception& e) {
    return http::write_error(res, 500, e.what());
  }

  json::Writer w;
  w.begin_object().key("lineResults");
  WriteLineResults(w, created.Lines);
  w.key("orderID").string(created.OrderHeaderID);
  w.key("orderNumber").string(created.OrderNumber);
  w.key("status").string("success").end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void UpdateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  auto user = users::UserFromClaims(claims.get());
  if (!user) return http::write_error(res, 401, "Kullanıcı doğrulanamadı");

  OrderRequest order;
  try {
    order = decode_order(req.body);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "Geçersiz JSON");
  }

  std::vector<OrderLineResult> results;
  try {
    results = UpdateOrder(*deps.erp, order.header, std::move(order.lines), user, MarketScopeOf(req.ctx));
  } catch (const ValidationError& e) {
    return write_validation_error(res, e);
  } catch (const OrderNotFound&) {
    return http::write_error(res, 404, "Sipariş bulunamadı: " + order.header.OrderHeaderID);
  } catch (const std::exception& e) {
    logging::LogError("ORDER_UPDATE", e.what());
    json::Writer w;
    w.begin_object()
        .key("code").string("ORDER_UPDATE_FAILED")
        .key("message").string("Sipariş kaydedilirken beklenmeyen bir hata oluştu.")
        .end_object();
    return http::write_json(res, 500, std::move(w).finish(), "application/json");
  }

  json::Writer w;
  w.begin_object().key("lines");
  WriteLineResults(w, results);
  w.key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish(), "application/json");
}

}  // namespace korvel::orders
