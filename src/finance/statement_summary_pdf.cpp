/*
 * Draws the summary statement by walking the currency groups and repeating the page header,
 * currency bar and column titles whenever a row no longer fits. The two lambdas in
 * RenderStatementSummaryPdf hold that repeated part, and the drawing itself comes from the shared
 * statement_pdf functions.
 */
#include "finance/statement_summary_pdf.h"

#include "base/metrics.h"
#include "base/utf8.h"


namespace korvel::finance {
namespace {

using render::PdfDocument;
using render::RectStyle;
using namespace statement_pdf;

// Every second row on a band of the secondary colour.
void hDrawMainDataRow(PdfDocument& pdf, const std::vector<std::string>& cells, const std::vector<double>& widths,
                      size_t index, double rowH) {
  // The band goes down before the cells, whose outlines and text would otherwise be covered. The
  // index counts within the currency group, so each group starts with a plain row and the pattern
  // carries on across pages.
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

  // Without rows the name is blank and the document is a single page with its header only.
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
      // Line height 5.2 and inset 2 must equal those of kSummaryRow, or the wrapped text would not
      // match its box.
      double rh = calcRowHeightForText(pdf, g.rows[i]->Aciklama, widths[4], 5.2, 2);
      // A one-line row asks for 5.2 + 8.4 = 13.6 mm, so the page breaks once y passes 181.4.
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

std::vector<std::string> SummaryKinds(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) {
    std::string t(text::trim_space(v));
    // Compared after trimming and by exact case: " null " is dropped, "NULL" is kept.
    if (t.empty() || t == "undefined" || t == "null") continue;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace korvel::finance
