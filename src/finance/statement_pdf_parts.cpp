/*
 * Lays out the statement tables by hand on the page: the row and bar functions start at the
 * document's current y and leave y where the next block begins. GroupByCurrency first turns the
 * flat rows into printable groups; a page then opens with drawPageHeader, followed by currency
 * bars, title rows and data rows. Page breaks are left to the caller, which measures a row with
 * calcRowHeightForText and asks needNewPage before drawing it. Font, colours and line width are
 * state of the PdfDocument that these functions share, so what one sets stays in force for the
 * next.
 */
#include "finance/statement_pdf_parts.h"

#include "base/log.h"
#include "base/utf8.h"
#include "render/currency_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <numeric>

namespace korvel::finance::statement_pdf {

using render::Align;
using render::RectStyle;

const std::vector<std::string>& mainCols() {
  static const std::vector<std::string> v{"Belge No", "Tarih", "Vade",  "İşlem", "Açıklama",
                                          "Para",     "Borç",  "Alacak", "Bakiye"};
  return v;
}
// Paired with mainCols by index, so both lists must change together. The widths add up to 304;
// scaled to 281 mm, the factor is about 0.924 and the description column shrinks from 60 to about
// 55.5 mm.
const std::vector<double>& mainWbase() {
  static const std::vector<double> v{34, 30, 28, 24, 60, 20, 36, 36, 36};
  return v;
}
const std::vector<std::string>& dCols() {
  static const std::vector<std::string> v{"Ana Grup", "Alt Grup", "Garson", "Fit",   "İçerik",
                                          "Ürün",     "Renk",     "Adet",   "Fiyat", "Tutar"};
  return v;
}
const std::vector<double>& dWbase() {
  static const std::vector<double> v{30, 28, 22, 20, 56, 30, 22, 20, 20, 26};
  return v;
}

PdfDocument NewStatementDocument() {
  PdfDocument pdf(render::Orientation::Landscape);
  pdf.set_margins(8, 8, 8);
  pdf.set_bottom_margin(15);
  return pdf;
}

void ensureFonts(PdfDocument& pdf, const Files& files, bool log_missing) {
  for (auto [family, path] : {std::pair{render::kFontFamily, &files.font},
                              std::pair{render::kBoldFontFamily, &files.bold}}) {
    // With the error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(*path, ec))
      pdf.register_font(family, *path);
    else if (log_missing)
      logging::logf("⚠️ Font bulunamadı: {}", *path);
  }
}

std::vector<double> normalizeWidths(const std::vector<double>& base, double total, bool equal_share_fallback) {
  double sum = std::accumulate(base.begin(), base.end(), 0.0);
  std::vector<double> out(base.size());
  if (sum <= 0 && equal_share_fallback) {
    std::fill(out.begin(), out.end(), total / static_cast<double>(base.size()));
    return out;
  }
  for (size_t i = 0; i < base.size(); ++i) out[i] = base[i] * (total / sum);
  return out;
}

std::vector<std::string> splitLinesSafe(const PdfDocument& pdf, std::string_view text, double width) {
  return pdf.split_lines(text, width <= 0 ? 1 : width);
}

void drawWrapText(PdfDocument& pdf, std::string_view text, double x, double y, double width, double lineH) {
  if (text.empty()) return;
  auto lines = splitLinesSafe(pdf, text, width);
  for (size_t k = 0; k < lines.size(); ++k) pdf.cell(x, y + static_cast<double>(k) * lineH, width, lineH, lines[k]);
}

double calcRowHeightForText(const PdfDocument& pdf, std::string_view text, double colWidth, double lineHeight,
                            double padX) {
  if (text.empty()) return lineHeight;
  // Wraps in the width left between the two insets. A 55.5 mm column with padX 2 leaves 51.5 mm;
  // text that takes three lines there at 5.2 mm needs 15.6 mm.
  double w = colWidth <= 2 * padX ? 1 : colWidth - 2 * padX;
  double h = lineHeight * static_cast<double>(splitLinesSafe(pdf, text, w).size());
  return std::max(h, lineHeight);
}

// 210 is the page height and 15 the bottom margin set in NewStatementDocument, so a block may end
// at y 195 at the latest. At y 180 a block of 15 mm still fits, since 210 is not greater than 210.
bool needNewPage(const PdfDocument& pdf, double h) { return pdf.y() + h + 15 > 210; }

std::string nullToDash(std::string_view s) {
  return text::trim_space(s).empty() ? "—" : std::string(s);
}

std::string TodayText() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return fmt::format("{:02d}.{:02d}.{:04d}", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
}

double drawPageHeader(PdfDocument& pdf, const Files& files, std::string_view accountCode, std::string_view cariIsim,
                      std::string_view start, std::string_view end) {
  std::error_code ec;
  // If the absolute path cannot be formed, the path is used as given.
  auto logo = std::filesystem::absolute(files.logo, ec);
  pdf.image_jpeg(ec ? files.logo : logo.string(), 8, 2, 42);

  pdf.set_text_color(hColorPrimary);
  pdf.set_font(render::kBoldFontFamily, 16);
  pdf.cell(58, 10, 120, 7, "Varne Software System");
  pdf.set_font(render::kBoldFontFamily, 12);
  pdf.cell(58, 18, 120, 6, "Cari Hesap Raporu");
  pdf.set_font(render::kFontFamily, 9);
  pdf.cell(249, 11, 40, 6, "Tarih: " + TodayText(), Align::Right);

  pdf.set_font(render::kBoldFontFamily, 10);
  // The two boxes share the usable width: 8 + 140 ends at 148, a 1 mm gap follows, and 149 + 140
  // ends at 289, the right margin. Their texts sit 2 mm inside.
  pdf.rect(8, 44, 140, 11, RectStyle::Outline);
  pdf.fit_cell(10, 47, 136, 5, fmt::format("Cari: {} — {}", accountCode, cariIsim));
  pdf.rect(149, 44, 140, 11, RectStyle::Outline);
  pdf.cell(151, 47, 136, 5, fmt::format("Tarih Aralığı: {} → {}", start, end), Align::Right);

  pdf.set_draw_color(hColorPrimary);
  pdf.line(8, 57, 289, 57);
  pdf.set_draw_color(kNeutralLine);
  // Only returned, not applied: y stays untouched until the caller sets it, 4 mm below the rule at
  // 57.
  return 61;
}

void drawHeaderRow(PdfDocument& pdf, const std::vector<std::string>& titles, const std::vector<double>& widths,
                   const HeaderRowStyle& style) {
  pdf.set_font(render::kBoldFontFamily, style.font_size);
  pdf.set_text_color(style.text);
  pdf.set_fill_color(style.fill);
  pdf.set_draw_color(style.line);
  double x = 8, y = pdf.y();
  for (size_t i = 0; i < titles.size(); ++i) {
    pdf.rect(x, y, widths[i], style.height, RectStyle::FillOutline);
    pdf.cell(x + style.pad_x, y + style.text_dy, widths[i] - 2 * style.pad_x, style.text_h, titles[i], Align::Center);
    x += widths[i];
  }
  // The advance may exceed the box height to leave a gap: none for kMainHeader (8.4 and 8.4), 1.6
  // mm for kSummaryHeader (8.4 and 10).
  pdf.set_y(y + style.advance);
}

// The height must already suit the wrapped text of column 4, because drawWrapText writes all its
// lines without regard to the box. widths needs an entry for each cell.
void drawDataRow(PdfDocument& pdf, const std::vector<std::string>& cells, const std::vector<double>& widths,
                 double height, const DataRowStyle& style, const Rgb* cell_fill) {
  pdf.set_font(style.bold ? render::kBoldFontFamily : render::kFontFamily, style.font_size);
  pdf.set_text_color(style.text);
  pdf.set_draw_color(style.line);
  if (cell_fill) pdf.set_fill_color(*cell_fill);
  double x = 8, y = pdf.y();
  for (size_t i = 0; i < cells.size(); ++i) {
    // Without cell_fill only the outline is drawn, so a band painted beneath the row beforehand
    // stays visible.
    pdf.rect(x, y, widths[i], height, cell_fill ? RectStyle::FillOutline : RectStyle::Outline);
    double inner = widths[i] - 2 * style.pad_x;
    // Column 4 is the description in mainCols and "İçerik" in dCols, the one text that may run
    // over several lines. The others are centred: in a 15.6 mm row with 5.2 mm lines they start
    // 5.2 mm down.
    if (i == 4)
      drawWrapText(pdf, cells[i], x + style.pad_x, y + style.wrap_dy, inner, style.line_h);
    else  // stays inside its column, set smaller or cut when too long
      pdf.fit_cell(x + style.pad_x, y + (height - style.line_h) / 2, inner, style.line_h, cells[i],
               i < style.right_from ? Align::Left : Align::Right);
    x += widths[i];
  }
  if (cell_fill) pdf.set_fill_color({255, 255, 255});
  pdf.set_y(y + height);
}

void drawGroupBar(PdfDocument& pdf, std::string_view currency, double balance, double code_x) {
  double y = pdf.y();
  pdf.set_draw_color(colorPrimary);
  pdf.set_line_width(0.6);
  pdf.rect(8, y, 281, 9, RectStyle::Outline);
  pdf.set_font(render::kBoldFontFamily, 11.3);
  pdf.set_text_color(colorPrimary);
  pdf.cell(code_x, y + 2, 168.6, 5, currency);
  pdf.cell(120.4, y + 2, 166.6, 5, "Son Bakiye = " + render::formatCurrencyTR(balance), Align::Right);
  // Back to the thin line: drawHeaderRow and drawDataRow set their own colours but no line width,
  // so their boxes would otherwise inherit the bar's 0.6.
  pdf.set_line_width(0.3);
  pdf.set_draw_color(kNeutralLine);
  pdf.set_text_color({0, 0, 0});
  pdf.set_y(y + 11);
}

// The groups hold pointers into rows, so that vector must outlive them and must not be changed
// meanwhile.
std::vector<CurrencyGroup> GroupByCurrency(const std::vector<StatementHeader>& rows) {
  std::vector<CurrencyGroup> groups;
  for (const auto& r : rows) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const CurrencyGroup& g) { return g.code == r.ParaBirimi; });
    if (it == groups.end()) {
      groups.push_back(CurrencyGroup{r.ParaBirimi, {}, 0});
      it = groups.end() - 1;
    }
    it->rows.push_back(&r);
  }
  for (auto& g : groups) {
    std::stable_sort(g.rows.begin(), g.rows.end(), [](const StatementHeader* a, const StatementHeader* b) {
      if (a->BelgeTarihi != b->BelgeTarihi) return a->BelgeTarihi < b->BelgeTarihi;
      // Document numbers compare as text, so "10" comes before "9". Rows equal in both keys keep
      // their incoming order.
      return a->BelgeNo < b->BelgeNo;
    });
    // The last printed row need not carry the closing balance, as print order follows the document
    // number within a day. With A2 at running position 5 and B1 at position 4 on the same date, B1
    // prints last but A2 holds the balance. Rows with a position of 0 or less are not entries and
    // are passed over.
    const StatementHeader* last = nullptr;
    for (const auto* r : g.rows) {
      if (r->HareketSirasi <= 0) continue;
      if (!last || std::tie(r->BelgeTarihi, r->HareketSirasi) > std::tie(last->BelgeTarihi, last->HareketSirasi))
        last = r;
    }
    // back() is valid here because a group is created only together with its first row.
    if (!last) last = g.rows.back();  // only the opening row
    g.sonBakiye = last->Bakiye;
  }
  return groups;
}

std::vector<std::string> MainCells(const StatementHeader& h) {
  using render::formatCurrencyTR;
  // The order must match mainCols. It also fixes the indexes that drawDataRow and the row styles
  // rely on: the description at 4, amounts from 6 on.
  return {h.BelgeNo, h.BelgeTarihi, h.VadeTarihi,           h.IslemTipi,           h.Aciklama,
          h.ParaBirimi, formatCurrencyTR(h.Borc), formatCurrencyTR(h.Alacak), formatCurrencyTR(h.Bakiye)};
}

}  // namespace korvel::finance::statement_pdf
