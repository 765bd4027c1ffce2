/*
 * Serves one order form as a PDF: header, then lines, then rendering, each in its own step with
 * its own failure text. The status, headers and body are filled in only after all three have
 * succeeded, so a failure leaves no half-built PDF answer.
 */
#include "orders/order_pdf_handler.h"

#include "authz/piyasa_scope.h"
#include "http/content_disposition.h"
#include "http/failures.h"
#include "orders/order_form_layout.h"
#include "orders/order_form_queries.h"

namespace korvel::orders {
namespace {

// Each step answers with its own text; the first two log their cause.
const http::FailureTable kHeaderFailures{{http::Caught::any, 500, "header not found", "header error: {}"}};
const http::FailureTable kLinesFailures{{http::Caught::any, 500, "lines not found", "lines error: {}"}};
const http::FailureTable kRenderFailures{{http::Caught::any, 500, "pdf output error: {}"}};

}  // namespace

void OrderPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string id = req.var("id");
  if (id.empty()) throw http::ErrorReply(400, "missing order id");
  if (!deps.erp) throw http::ErrorReply(500, "db not initialized");

  auto header =
      kHeaderFailures([&] { return ReadOrderFormHeaderInScope(*deps.erp, authz::CallerMarketsOf(req.ctx), id); });
  // Only the header look-up receives the caller's markets; this one takes the id alone, so the
  // header step has to stay first.
  auto lines = kLinesFailures([&] { return getOrderLinesFromDB(*deps.erp, id); });
  std::string pdf = kRenderFailures([&] { return OrderFormPdf(header, lines); });

  res.status = 200;
  res.headers.set("Content-Type", "application/pdf");
  res.headers.set("Content-Disposition", http::content_disposition("inline", "ORDER_" + header.OrderNumber + ".pdf"));
  res.body = std::move(pdf);
}

}  // namespace korvel::orders
