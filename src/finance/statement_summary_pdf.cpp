#include "finance/statement_summary_pdf.h"

#include "auth/claims.h"
#include "base/log.h"
#include "base/metrics.h"
#include "base/utf8.h"
#include "finance/statement_pdf_queries.h"
#include "base/duration_text.h"
#include "base/url_text.h"
#include "http/reply.h"

#include <chrono>

namespace korvel::finance {
namespace {

using render::PdfDocument;
using render::RectStyle;
using namespace statement_pdf;

// Every second row on a band of the secondary colour.
void hDrawMainDataRow(PdfDocument& pdf, const std::vector<std::string>& cells, const std::vector<double>& widths,
                      size_t index, double rowH) {
  if (index % 2 == 1) {
    pdf.set_fill_color(hColorSecondary);
    pdf.rect(8, pdf.y(), kUsableWidth, rowH, RectStyle::Fill);
  }
  drawDataRow(pdf, cells, widths, rowH, kSummaryRow);
}

}  // namespace

std::string RenderStatementSummaryPdf(const std::string& accountCode, const std::string& startDate,
                                      const std::string& endDate, const std::vector<StatementHeader>& rows,
                                      const Files& files) {
  metrics::ScopedTimer timer(metrics::kRenderSeconds, metrics::kRenderHelp, {{"document", "statement_summary"}});
  auto groups = GroupByCurrency(rows);
  PdfDocument pdf = NewStatementDocument();
  pdf.set_title("Cari Hesap Raporu");
  ensureFonts(pdf, files, false);
  auto widths = normalizeWidths(mainWbase(), kUsableWidth, false);

  const std::string cariIsim = rows.empty() ? "" : rows.front().CariIsim;
  auto newPage = [&] {
    pdf.add_page();
    pdf.set_xy(pdf.left_margin(), drawPageHeader(pdf, files, accountCode, cariIsim, startDate, endDate));
  };
  newPage();
  for (const auto& g : groups) {
    auto groupHead = [&] {
      drawGroupBar(pdf, g.code, g.sonBakiye, 11);
      drawHeaderRow(pdf, mainCols(), widths, kSummaryHeader);
    };
    groupHead();
    for (size_t i = 0; i < g.rows.size(); ++i) {
      double rh = calcRowHeightForText(pdf, g.rows[i]->Aciklama, widths[4], 5.2, 2);
      if (needNewPage(pdf, rh + 8.4)) {
        newPage();
        groupHead();
      }
      hDrawMainDataRow(pdf, MainCells(*g.rows[i]), widths, i, rh);
    }
    pdf.set_y(pdf.y() + 1);
  }
  return pdf.output();
}

std::vector<std::string> SummaryKindsFromRequest(const http::Request& req) {
  std::vector<std::string> out;
  for (const auto& v : QueryValues(req, "parislemler")) {
    std::string t(text::trim_space(v));
    if (t.empty() || t == "undefined" || t == "null") continue;
    out.push_back(std::move(t));
  }
  return out;
}

void ExportStatementHeaderReportPDFHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) return http::write_error(res, 401, "unauthorized");
  const auto started = std::chrono::steady_clock::now();
  std::string account = req.query("accountcode"), start = req.query("startdate"), end = req.query("enddate");
  auto scope = StatementAccountScope(req.ctx);
  PdfStatementRows statement;
  try {
    if (!ScopeHasAccount(*deps.erp, scope, PdfAccountPattern(account)))
      return http::write_error(res, 404, "Cari bulunamadı: " + account);
    statement = GetStatementsPDF(*deps.erp, account, start, end, SummaryKindsFromRequest(req), scope);
  } catch (const db::DbError& e) {
    return http::write_error(res, 500, e.what());
  }
  std::string bytes;
  try {
    bytes = RenderStatementSummaryPdf(account, start, end, statement.rows);
    render::ReleaseFreedMemory();
  } catch (const render::PdfError& e) {
    return http::write_error(res, 500, std::string("PDF oluşturulamadı: ") + e.what());
  }
  res.status = 200;
  res.headers.set("Content-Type", "application/pdf");
  res.headers.set("Content-Disposition", "inline; filename=statement-header-report.pdf");
  res.body = std::move(bytes);
  logging::logf("✅ Header-only PDF üretimi tamamlandı ({})", text::duration_text(std::chrono::steady_clock::now() - started));
}

}  // namespace korvel::finance
