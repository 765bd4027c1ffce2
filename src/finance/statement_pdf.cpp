/*
 * Draws the detailed statement: rows grouped by currency, each followed by its detail lines if it
 * has some. Page breaks are decided by hand: a row is measured, a new page is started if it does
 * not fit, the headings are repeated and then the row is drawn. newPage and groupHead work on the
 * document's current position, so their order matters. PdfKinds stands apart and cleans the kinds
 * given in the query.
 */
#include "finance/statement_pdf.h"

#include "base/metrics.h"
#include "base/utf8.h"
#include "render/currency_format.h"

#include <fmt/format.h>


namespace korvel::finance {
namespace {

using render::Align;
using render::PdfDocument;
using namespace statement_pdf;

std::vector<std::string> DetailCells(const StatementDetail& d) {
  using render::formatCurrencyTR;
  return {nullToDash(d.UrunAnaGrubu), nullToDash(d.UrunAltGrubu), nullToDash(d.YetiskinGarson),
          nullToDash(d.Fit),          nullToDash(d.Icerik),       nullToDash(d.UrunKodu),
          nullToDash(d.UrunRengi),    formatCurrencyTR(d.ToplamAdet), formatCurrencyTR(d.ToplamFiyat),
          formatCurrencyTR(d.ToplamTutar)};
}

}  // namespace

std::string RenderStatementPdf(const StatementPdfInput& in, const Files& files) {
  metrics::ScopedTimer timer(metrics::kRenderSeconds, metrics::kRenderHelp, {{"document", "statement"}});
  const auto& rows = *in.rows;
  auto groups = GroupByCurrency(rows);
  auto mainW = normalizeWidths(mainWbase(), kUsableWidth);
  auto detailW = normalizeWidths(dWbase(), kUsableWidth);

  PdfDocument pdf = NewStatementDocument();
  pdf.set_title("Cari Hesap Raporu");
  ensureFonts(pdf, files, true);
  pdf.set_font(render::kFontFamily, 8.5);
  pdf.set_text_color({0, 0, 0});

  // Taken from the first row and repeated in each page's header; without rows it stays empty.
  const std::string cariIsim = rows.empty() ? "" : rows.front().CariIsim;
  int pageNum = 0;
  auto newPage = [&] {
    ++pageNum;
    pdf.add_page();
    double top = drawPageHeader(pdf, files, in.accountCode, cariIsim, in.startDate, in.endDate);
    pdf.set_font(render::kFontFamily, 6);
    pdf.cell(261, 198, 28, 5, fmt::format("Sayfa {}", pageNum), Align::Right);
    // Writing the page number moved the position to the page's corner; this returns it to just
    // below the header.
    pdf.set_xy(pdf.left_margin(), top);
  };
  newPage();

  for (const auto& g : groups) {
    auto groupHead = [&] {
      drawGroupBar(pdf, g.code, g.sonBakiye);
      drawHeaderRow(pdf, mainCols(), mainW, kMainHeader);
    };
    if (needNewPage(pdf, 17.4)) newPage();
    groupHead();
    for (const auto* r : g.rows) {
      // The font has to be set before measuring, because the height depends on how Aciklama wraps
      // in column 4.
      pdf.set_font(render::kBoldFontFamily, 9.6);
      double rh = calcRowHeightForText(pdf, r->Aciklama, mainW[4], 6, 2.2);
      // A row of height 6 needs 14.4 free. The 8.4 beyond the row exceeds the 6.2 asked for the
      // detail header, which so normally stays on its row's page.
      if (needNewPage(pdf, rh + 8.4)) {
        newPage();
        groupHead();
      }
      drawDataRow(pdf, MainCells(*r), mainW, rh, kMainRow);

      // Stays null without a details map or an entry for the row; both cases, like an empty list,
      // skip the detail header.
      const std::vector<StatementDetail>* lines = nullptr;
      if (in.details) {
        auto it = in.details->find(r->BelgeNo);
        if (it != in.details->end()) lines = &it->second;
      }
      if (!lines || lines->empty()) continue;
      if (needNewPage(pdf, 6.2)) {
        newPage();
        groupHead();
      }
      drawHeaderRow(pdf, dCols(), detailW, kDetailHeader);
      for (size_t i = 0; i < lines->size(); ++i) {
        auto cells = DetailCells((*lines)[i]);
        pdf.set_font(render::kFontFamily, 8);
        double rh2 = calcRowHeightForText(pdf, cells[4], detailW[4], 5.2, 2.2);
        if (needNewPage(pdf, rh2)) {
          newPage();
          groupHead();
          drawHeaderRow(pdf, dCols(), detailW, kDetailHeader);
        }
        drawDataRow(pdf, cells, detailW, rh2, kDetailRow, i % 2 == 0 ? &colorDetailFill : nullptr);
      }
    }
    pdf.set_xy(pdf.left_margin(), pdf.y() + 3);
  }
  return pdf.output();
}

std::vector<std::string> PdfKinds(const std::vector<std::string>& values) {
  std::vector<std::string> out;
  for (const auto& v : values) {
    std::string t(text::trim_space(v));
    std::string lower = t;
    // The cast is needed because std::tolower is undefined for negative values, which bytes of
    // non-ASCII text can be.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The lower-case copy serves the comparison alone: " NULL " is dropped, while " Ab " is kept
    // as "Ab".
    if (t.empty() || lower == "undefined" || lower == "null") continue;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace korvel::finance
