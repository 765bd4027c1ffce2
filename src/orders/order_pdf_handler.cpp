#include "orders/order_pdf_handler.h"

#include "base/log.h"
#include "base/metrics.h"
#include "orders/order_form_layout.h"
#include "orders/order_form_queries.h"
#include "http/content_disposition.h"
#include "http/reply.h"
#include "orders/order_scope.h"

namespace korvel::orders {
using render::ReleaseFreedMemory;
using render::PdfDocument;

void OrderPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string id = req.var("id");
  if (id.empty()) return http::write_error(res, 400, "missing order id");
  if (!deps.erp) return http::write_error(res, 500, "db not initialized");

  OrderFormHeader header;
  try {
    // An order of a customer outside the caller's markets answers exactly
    // like an order that does not exist.
    header = getOrderHeaderFromDB(*deps.erp, id);
    if (!orders::CustomerInScope(*deps.erp, orders::MarketScopeOf(req.ctx), header.CurrAccCode))
      throw db::DbError("sql: no rows in result set");
  } catch (const std::exception& e) {
    logging::logf("header error: {}", e.what());
    return http::write_error(res, 500, "header not found");
  }

  std::vector<OrderLineRaw> lines;
  try {
    lines = getOrderLinesFromDB(*deps.erp, id);
  } catch (const std::exception& e) {
    logging::logf("lines error: {}", e.what());
    return http::write_error(res, 500, "lines not found");
  }

  VatChoice vat = firstPositiveVatRate(lines);
  std::string pdf;
  try {
    {
      metrics::ScopedTimer timer(metrics::kRenderSeconds, metrics::kRenderHelp, {{"document", "order_form"}});
      PdfDocument doc = newOrderPdf();
      renderOrderGrid(doc, header, normalizeOrderLinesForPdf(lines), vat.hasVat, vat.vatRate);
      pdf = doc.output();
    }
    ReleaseFreedMemory();
  } catch (const std::exception& e) {
    return http::write_error(res, 500, std::string("pdf output error: ") + e.what());
  }

  res.status = 200;
  res.headers.set("Content-Type", "application/pdf");
  res.headers.set("Content-Disposition", http::content_disposition("inline", "ORDER_" + header.OrderNumber + ".pdf"));
  res.body = std::move(pdf);
}

}  // namespace korvel::orders
