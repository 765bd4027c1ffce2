// POST /api/order/validate, /api/order/create and /api/order/update.
#include "auth/claims.h"
#include "authz/piyasa_scope.h"
#include "base/json_reader.h"
#include "base/errors.h"
#include "base/json_writer.h"
#include "http/failures.h"
#include "orders/order_handlers.h"
#include "orders/order_read.h"
#include "orders/order_request_dates.h"
#include "orders/order_validation.h"
#include "orders/order_write.h"
#include "users/user_from_claims.h"

#include <fmt/format.h>

namespace korvel::orders {
namespace {

struct OrderRequest {
  OrderHeader header;
  std::vector<OrderDetail> lines;
};

// More lines than any real order has: refused before a line is read, so
// one request cannot hold a worker and its memory for minutes.
struct TooManyLines : InvalidInput {
  TooManyLines(size_t max, size_t sent)
      : InvalidInput(fmt::format("Sipariş en fazla {} satır içerebilir ({} satır gönderildi)", max, sent)) {}
};

// {"header": OrderHeader, "lines": [OrderDetail...]}; throws json::DecodeError,
// TooManyLines above max_lines, or UnreadableDate for a date or time field
// readable in no accepted form.
OrderRequest decode_order(std::string_view body, size_t max_lines) {
  auto obj = json::decode_object(body);
  // The members are rewritten in place (dates into their column's form).
  auto member = [&obj](std::string_view key) { return const_cast<boost::json::value*>(json::find(obj, key)); };
  OrderRequest out;
  if (auto* h = member("header"); h && !h->is_null()) {
    json::as_object(*h, "header");
    ReadableHeaderDates(h->as_object());
    out.header = ReadOrderHeader(h->as_object());
  }
  if (auto* l = member("lines"); l && !l->is_null()) {
    if (!l->is_array()) throw json::DecodeError("lines: not a list");
    auto& list = l->as_array();
    if (list.size() > max_lines) throw TooManyLines(max_lines, list.size());
    out.lines.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      json::as_object(list[i], "line");
      ReadableLineDates(list[i].as_object(), i);
      out.lines.push_back(ReadOrderDetail(list[i].as_object()));
    }
  }
  return out;
}

OrderRequest decode_order(const AppDeps& deps, const http::Request& req) {
  return decode_order(req.body, static_cast<size_t>(deps.settings->order_max_lines));
}

const std::string kUpdateFailedBody = [] {
  json::Writer w;
  w.begin_object()
      .key("code").string("ORDER_UPDATE_FAILED")
      .key("message").string("Sipariş kaydedilirken beklenmeyen bir hata oluştu.")
      .end_object();
  return std::move(w).finish();
}();

const http::FailureTable kValidateDecodeFailures{
    {http::is<TooManyLines>, 400, "{}"},
    {http::is<UnreadableDate>, 400, "{}"},
    {http::Caught::any, 400, "JSON parse hatası: {}"},
};
const http::FailureTable kValidateFailures{{http::Caught::any, 500, "Validate error: {}"}};
const http::FailureTable kWriteDecodeFailures{
    {http::is<TooManyLines>, 400, "{}"},
    {http::is<UnreadableDate>, 400, "{}"},
    {http::Caught::any, 400, "Geçersiz JSON"},
};
const http::FailureTable kCreateFailures{
    {http::Caught::forbidden, 403, "Bu müşteri için sipariş yetkiniz yok: {}"},
    {http::Caught::any, 500, "{}"},
};
const http::FailureTable kUpdateFailures{
    {http::Caught::not_found, 404, "Sipariş bulunamadı: {}"},
    {http::Caught::any, 500, kUpdateFailedBody, "[ORDER_UPDATE] {}", http::LogTo::err, "application/json"},
};

// Runs a write; a refused line is answered with its structured JSON refusal
// (status 400), which the clients show next to the line. Every other
// failure passes on to the route's table.
template <typename Fn>
auto RefusingLines(Fn&& fn) {
  try {
    return fn();
  } catch (const ValidationError& e) {
    throw http::ErrorReply::json(400, ValidationErrorJson(e), "application/json");
  }
}

// The caller's user record; the write stamps it into the order.
std::optional<users::User> WritingUser(const http::Request& req, std::string_view unknown_user) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) throw http::ErrorReply(401, "unauthorized");
  auto user = users::UserFromClaims(claims.get());
  if (!user) throw http::ErrorReply(401, std::string(unknown_user));
  return user;
}

}  // namespace

void ValidateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  OrderRequest order = kValidateDecodeFailures([&] { return decode_order(deps, req); });
  auto invalid = kValidateFailures([&] { return ValidateOrderVariants(*deps.erp, order.lines); });
  http::write_json(res, 200, ValidationAnswerJson(invalid));
}

void CreateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto user = WritingUser(req, "Yetkisiz");
  OrderRequest order = kWriteDecodeFailures([&] { return decode_order(deps, req); });

  InsertedOrder created = kCreateFailures([&] {
    return RefusingLines([&] {
      return InsertOrder(*deps.erp, authz::CallerMarketsOf(req.ctx), std::move(order.header), std::move(order.lines),
                         user);
    });
  });

  json::Writer w;
  w.begin_object().key("lineResults");
  WriteLineResults(w, created.Lines);
  w.key("orderID").string(created.OrderHeaderID);
  w.key("orderNumber").string(created.OrderNumber);
  w.key("status").string("success").end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void UpdateOrderHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto user = WritingUser(req, "Kullanıcı doğrulanamadı");
  OrderRequest order = kWriteDecodeFailures([&] { return decode_order(deps, req); });

  auto results = kUpdateFailures([&] {
    return RefusingLines([&] {
      return UpdateOrder(*deps.erp, authz::CallerMarketsOf(req.ctx), order.header, std::move(order.lines), user);
    });
  });

  json::Writer w;
  w.begin_object().key("lines");
  WriteLineResults(w, results);
  w.key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish(), "application/json");
}

}  // namespace korvel::orders
