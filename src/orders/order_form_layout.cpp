/*
 * Draws the order form as a PDF: order header, totals box, size grid, and a summary bar after each
 * product main group. OrderFormPdf folds the lines, sets up the document and hands both to
 * OrderFormRenderer, which works out size columns, groups and totals once and then walks the
 * groups row by row. Vertical position travels as a y value: a drawing step takes the top edge and
 * returns where the next may start. Font, colours and line width live in the document and persist
 * between calls, so a step sets what it needs before it draws. Lengths are in millimetres.
 */
#include "orders/order_form_layout.h"

#include "base/metrics.h"
#include "base/utf8.h"
#include "render/currency_format.h"
#include "render/document_assets.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>

namespace korvel::orders {
using render::formatCurrencyTR;
using render::kFontFamily;
using render::kFontFile;
using render::kBoldFontFamily;
using render::kBoldFontFile;
using render::kLogoFile;
using render::Orientation;
using render::Align;
using render::RectStyle;
using render::Rgb;
using render::PdfDocument;
namespace {

constexpr Rgb kCream{255, 254, 249};
constexpr Rgb kBorderGrey{187, 187, 187};
constexpr Rgb kBrown{149, 113, 22};
constexpr Rgb kGold{201, 162, 39};
constexpr Rgb kTotalsFill{255, 253, 245};
constexpr Rgb kBarFill{255, 249, 205};
constexpr Rgb kBarLine{214, 192, 106};
constexpr Rgb kClosedFill{220, 220, 220};
constexpr Rgb kDark{20, 20, 20};
constexpr Rgb kText{30, 30, 30};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// Fixed for all size groups, so that one set of column edges serves the header lines and the rows.
// At the minimum central width of 70 mm a column is 4.375 mm wide.
constexpr int kSizeColumns = 16;

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

// Uses the time zone of the running process. tm_mon counts from 0 and tm_year from 1900, hence the
// two corrections.
std::string todayTR() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:02}.{:02}.{:04}", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

// One form being drawn: the document, its layout and what every page repeats.
class OrderFormRenderer {
 public:
  // The size map is built from all rows before anything is drawn, so the grid header is the same
  // on each page. header and rows are not copied: header_ refers to the one and groups_ points
  // into the other, so both must outlive the renderer.
  OrderFormRenderer(PdfDocument& doc, const OrderFormHeader& header, const std::vector<PdfRow>& rows, bool hasVat,
                    double vatRate)
      : doc_(doc),
        L_(newPdfLayout(doc)),
        header_(header),
        sizeMap_(buildCategorySizeMap(rows)),
        groups_(groupRowsByMain(rows)),
        totals_(computeTotals(rows, hasVat, vatRate)),
        hasVat_(hasVat),
        vatRate_(vatRate) {}

  // An order without rows still gets one page with header, totals and grid header. The 7 is the
  // bar's height and the 2 a reserve below it. With a limit of 198, a 7 mm row at y = 182 stays,
  // as 182 + 7 + 9 is exactly 198; at 183 it moves to a new page.
  void render() {
    double y = startFormPage(true, true);
    const double limit = L_.PageH - L_.MarginB;
    for (const auto& group : groups_) {
      for (const PdfRow* row : group.Rows) {
        double rh = calcRowHeight(doc_, L_, *row);
        // A row never breaks across pages; it moves on when it and a
        // summary bar would not fit.
        if (y + rh + 7 + 2 > limit) y = startFormPage(false, false);
        y = drawPdfRow(y, rh, *row);
        doc_.set_y(y);
      }
      // The check before a row has already kept room for the bar, so this break is taken only
      // after a row too tall for a fresh page.
      if (y + 7 + 2 > limit) y = startFormPage(false, false);
      // drawGroupSummaryBar reads its top edge from the document and not from an argument, so the
      // position has to be set first.
      doc_.set_y(y);
      y = drawGroupSummaryBar(group.Name, group.Adet, header_.DocCurrency, group.Tutar) + 1;
    }
  }

 private:
  // Returns the y at which the first row may start. Description and totals are asked for on the
  // first page; later pages repeat the order header and the grid header. On a failed document no
  // page is added and the top margin is returned, and the row loop still ends because it runs over
  // the rows.
  double startFormPage(bool showDescription, bool showTotals) {
    if (!doc_.ok()) return L_.MarginT;
    doc_.add_page();
    double y = drawOrderHeader(showDescription);
    if (showTotals)
      y = drawTotalsBox(y);
    return drawGridHeader(y) + 1;
  }

  double drawOrderHeader(bool showDescription) {
    const std::string logo(kLogoFile);
    // The error_code overload keeps a failed file check from throwing; without a logo file the
    // form is drawn without the picture.
    if (std::error_code ec; std::filesystem::exists(logo, ec)) doc_.image_jpeg(logo, 10, 8, 32);

    doc_.set_fill_color(kBrown);
    doc_.rect(50, 10, 150, 10, RectStyle::Fill);
    doc_.set_font(kBoldFontFamily, 13);
    doc_.set_text_color(kWhite);
    doc_.cell(54, 12, 142, 6, "VARNE TEKSTİL - SİPARİŞ FORMU");

    const double boxX = L_.PageW - 10 - 78;
    doc_.set_draw_color({180, 180, 180});
    doc_.rect(boxX, 6, 78, 30, RectStyle::Outline);
    doc_.set_font(kBoldFontFamily, 9);
    doc_.set_text_color(kBrown);
    // A blank representative is replaced by the user who created the order.
    std::string rep = trimmed(header_.CustomerRep);
    if (rep.empty()) rep = trimmed(header_.CreatedUser);
    const std::string lines[] = {
        "Formun Basılma Tarihi: " + todayTR(),
        // An order without a date in the ERP prints none, not year 1.
        "Sipariş Tarihi: " + (header_.OrderDate.valid ? formatDateTR(header_.OrderDate) : std::string()),
        "Sipariş No: " + header_.OrderNumber,
        "Müşteri Temsilcisi: " + rep,
        "Cari Kod: " + header_.CurrAccCode,
        "Müşteri: " + header_.CurrAccName,
    };
    // Six lines of 4.5 starting at 9 end at 36, which is the lower edge of the box (6 + 30). A
    // seventh line would need a taller box.
    double ly = 9;
    for (const auto& line : lines) {
      doc_.fit_cell(boxX + 3, ly, 72, 4.5, line);
      ly += 4.5;
    }

    doc_.set_draw_color({120, 120, 120});
    doc_.line(10, 39, L_.PageW - 10, 39);
    doc_.set_draw_color({200, 200, 200});

    std::string description = trimmed(header_.Description);
    // 43 is the fixed start of the content below the rule at 39, used when there is no description
    // to show.
    if (!showDescription || description.empty()) return 43;

    // Set before the text is split, because the line breaks depend on the selected font. The bold
    // label changes the font afterwards, so the same one is selected again before the text is
    // written.
    doc_.set_font(kFontFamily, 8);
    const double textW = L_.PageW - 20 - 52;
    // Four millimetres per line plus 4 of padding, and at least 10: one line gives 10 and a return
    // value of 56, three lines give 16 and 62.
    double boxH = std::max(10.0, static_cast<double>(doc_.split_lines(description, textW).size()) * 4 + 4);
    doc_.set_draw_color({210, 210, 210});
    doc_.rect(10, 43, L_.PageW - 20, boxH, RectStyle::Outline);
    doc_.set_font(kBoldFontFamily, 8);
    doc_.set_text_color(kBrown);
    doc_.cell(13, 45, 40, 4, "Sipariş Genel Açıklaması:");
    doc_.set_font(kFontFamily, 8);
    doc_.set_text_color(kText);
    doc_.multi_cell(58, 45, textW, 4, description);
    return 43 + boxH + 3;
  }

  double drawTotalsBox(double y) {
    doc_.set_fill_color(kTotalsFill);
    doc_.set_draw_color(kBrown);
    doc_.set_line_width(0.4);
    // Three 6 mm lines with VAT or one without, plus 5 of padding: 23 or 11. The lines start at y
    // + 2, y + 8 and y + 14, so the last ends 3 above the lower edge.
    const double boxH = hasVat_ ? 6 * 3 + 5 : 6 + 5;
    doc_.rect(L_.MarginL, y, L_.PageW - L_.MarginL - L_.MarginR, boxH, RectStyle::FillOutline);

    const double labelX = L_.MarginL + 4;
    // The value cells are 65 wide and start 70 before the right margin, which leaves 5 inside the
    // box.
    const double valueX = L_.PageW - L_.MarginR - 70;
    const std::string& cur = header_.DocCurrency;
    auto amount = [&](double v) { return fmt::format("{} {}", formatCurrencyTR(v), cur); };

    doc_.set_font(kBoldFontFamily, 8.5);
    doc_.set_text_color(kBrown);
    doc_.cell(labelX, y + 2, 80, 6, "TOPLAM TUTAR");
    doc_.set_font(kBoldFontFamily, 9);
    doc_.set_text_color(kGold);
    doc_.fit_cell(valueX, y + 2, 65, 6, amount(totals_.subtotal), Align::Right);
    if (hasVat_) {
      doc_.set_font(kBoldFontFamily, 8.5);
      doc_.set_text_color(kBrown);
      doc_.cell(labelX, y + 8, 80, 6, fmt::format("KDV (%{})", vatRate_));
      doc_.set_font(kBoldFontFamily, 9);
      doc_.set_text_color(kDark);
      doc_.fit_cell(valueX, y + 8, 65, 6, amount(totals_.vatAmount), Align::Right);
      doc_.set_font(kBoldFontFamily, 8.5);
      doc_.set_text_color(kGold);
      doc_.cell(labelX, y + 14, 80, 6, "KDV DAHİL TOPLAM TUTAR");
      doc_.set_font(kBoldFontFamily, 9);
      doc_.set_text_color(kDark);
      doc_.fit_cell(valueX, y + 14, 65, 6, amount(totals_.totalWithVat), Align::Right);
    }
    return y + boxH + 4;
  }

  // A tall header column: the full header height, title centred at mid-height.
  void tallColumn(double x, double y, double w, const char* title) {
    doc_.rect(x, y, w, 6 * L_.HeaderSizeH, RectStyle::FillOutline);
    // The title cell spans 15 to 21 below the top, which is the middle of a 36 mm column, so this
    // offset belongs to a HeaderSizeH of 6.
    doc_.cell(x, y + 15, w, 6, title, Align::Center);
  }

  // Draws the column titles from left to right, adding up x. drawPdfRow goes through the same
  // widths in the same order; a column added or resized in one place has to follow in the other,
  // or rows and titles no longer line up.
  double drawGridHeader(double y) {
    doc_.set_font(kBoldFontFamily, 6);
    doc_.set_draw_color(kBorderGrey);
    doc_.set_fill_color(kCream);
    doc_.set_text_color(kDark);
    double x = L_.MarginL;
    tallColumn(x, y, L_.ColModelW, "MODEL");
    x += L_.ColModelW;
    tallColumn(x, y, L_.ColRenkW, "RENK");
    x += L_.ColRenkW;
    tallColumn(x, y, L_.ColGroupW, "ÜRÜN ANA");
    x += L_.ColGroupW;
    tallColumn(x, y, L_.ColGroupW2, "ÜRÜN ALT");
    x += L_.ColGroupW2;
    const double descX = x;
    tallColumn(descX, y, L_.ColDescLeft, "AÇIKLAMA");

    const auto& order = categoryOrder();
    doc_.set_font(kFontFamily, 6.2);
    // A group's title stands in the description column at the height of its size line: both step
    // by 6 per group.
    for (size_t k = 0; k < order.size(); ++k)
      doc_.fit_cell(descX + 3, y + 2 + 6 * static_cast<double>(k), L_.ColDescLeft - 4, 4.8, categoryTitle(order[k]));

    const double sizeX = descX + L_.ColDescLeft;
    const double colW = L_.CentralW / kSizeColumns;
    for (size_t k = 0; k < order.size(); ++k) {
      const double gy = y + 6 * static_cast<double>(k);
      doc_.rect(sizeX, gy, L_.CentralW, 6, RectStyle::FillOutline);
      const auto& labels = labelsOf(order[k]);
      doc_.set_font(kFontFamily, order[k] == "aksbir" ? 5 : 6);
      for (int i = 0; i < kSizeColumns; ++i) {
        const double cx = sizeX + colW * i;
        doc_.rect(cx, gy, colW, 6, RectStyle::Outline);
        // Boxes beyond the end of the group's list keep their border and stay blank.
        if (static_cast<size_t>(i) < labels.size()) doc_.fit_cell(cx, gy + 1, colW, 4, labels[i], Align::Center);
      }
    }

    x = sizeX + colW * kSizeColumns;
    tallColumn(x, y, L_.ColQtyW, "ADET");
    x += L_.ColQtyW;
    tallColumn(x, y, L_.ColPriceW, "FİYAT");
    x += L_.ColPriceW;
    tallColumn(x, y, L_.ColCurW, "PB");
    x += L_.ColCurW;
    tallColumn(x, y, L_.ColAmountW, "TUTAR");
    x += L_.ColAmountW;
    tallColumn(x, y, L_.ColTerminW, "TERMİN");
    // Six group lines of 6 make 36, which equals this height when HeaderSizeH is 6.
    return y + 6 * L_.HeaderSizeH;
  }

  // The size group's columns: its list in the size map, or the defaults.
  const std::vector<std::string>& labelsOf(const std::string& code) const {
    // Returns a reference into the size map or into the static defaults, so it stays valid as long
    // as the renderer does.
    auto it = sizeMap_.find(code);
    if (it != sizeMap_.end() && !it->second.empty()) return it->second;
    return defaultSizeListFor(code);
  }

  // Texts of the data stay inside their cells (fit_cell): a long one is set
  // smaller and, below 5 pt, cut with "…", instead of running into the next
  // column or out of the order box.
  void textColumn(double x, double y, double w, double rh, double ty, const std::string& text) {
    doc_.rect(x, y, w, rh, RectStyle::Outline);
    doc_.fit_cell(x + 1.3, ty, w - 2.6, 3.5, text);
  }

  void valueColumn(double x, double y, double w, double rh, double ty, const std::string& text, Align align) {
    doc_.rect(x, y, w, rh, RectStyle::Outline);
    doc_.fit_cell(x + 0.6, ty, w - 1.2, 3.5, text, align);
  }

  // Draws one row of height rh with its top at y and returns its lower edge. Font, line width and
  // colours are set anew since a page header or a summary bar may have come before.
  double drawPdfRow(double y, double rh, const PdfRow& row) {
    doc_.set_font(kFontFamily, 7);
    doc_.set_draw_color({200, 200, 200});
    doc_.set_line_width(0.15);
    doc_.set_text_color(kBlack);
    // Centres a 3.5 mm text line in the row: a height of 7 puts it 1.75 below the top.
    const double ty = y + (rh - 3.5) / 2;

    double x = L_.MarginL;
    textColumn(x, y, L_.ColModelW, rh, ty, row.Model);
    x += L_.ColModelW;
    textColumn(x, y, L_.ColRenkW, rh, ty, row.Color);
    x += L_.ColRenkW;
    textColumn(x, y, L_.ColGroupW, rh, ty, row.GroupMain);
    x += L_.ColGroupW;
    textColumn(x, y, L_.ColGroupW2, rh, ty, row.GroupSub);
    x += L_.ColGroupW2;
    doc_.rect(x, y, L_.ColDescLeft, rh, RectStyle::Outline);
    drawWrappedCell(row.Description, x, y, L_.ColDescLeft, rh);
    x += L_.ColDescLeft;

    // Declared ahead of the pointer because labels may point to it; it has to live until the size
    // loop is done.
    std::vector<std::string> own;
    const std::vector<std::string>* labels = nullptr;
    // Takes the same list as the grid header, so a quantity lands under its size: with the default
    // "tak" list, which starts at 44, size 48 is index 2 and fills the third box. A category
    // without a list falls back to the row's own labels.
    if (auto it = sizeMap_.find(row.Category); it != sizeMap_.end() && !it->second.empty()) {
      labels = &it->second;
    } else {
      for (const auto& [label, _] : row.SizeQty) own.push_back(label);
      labels = &own;
    }
    const double colW = L_.CentralW / kSizeColumns;
    for (int i = 0; i < kSizeColumns; ++i) {
      const double cx = x + colW * i;
      long long qty = 0;
      bool closed = false;
      if (static_cast<size_t>(i) < labels->size()) {
        const auto& label = (*labels)[i];
        // A lookup by find, as the row is const; a size the row does not have leaves qty at 0 and
        // its box empty.
        if (auto q = row.SizeQty.find(label); q != row.SizeQty.end()) qty = q->second;
        closed = row.ClosedSizes.contains(label);
      }
      if (qty > 0 && closed) {
        // A closed size: its quantity in white on grey.
        doc_.set_fill_color(kClosedFill);
        doc_.rect(cx, y, colW, rh, RectStyle::FillOutline);
        doc_.set_text_color(kWhite);
        doc_.fit_cell(cx, ty, colW, 3.5, std::to_string(qty), Align::Center);
        // Back to black, because the boxes and value columns that follow do not set a text colour
        // themselves.
        doc_.set_text_color(kBlack);
      } else {
        doc_.rect(cx, y, colW, rh, RectStyle::Outline);
        if (qty > 0) doc_.fit_cell(cx, ty, colW, 3.5, std::to_string(qty), Align::Center);
      }
    }
    x += colW * kSizeColumns;

    valueColumn(x, y, L_.ColQtyW, rh, ty, std::to_string(row.TotalQty), Align::Center);
    x += L_.ColQtyW;
    valueColumn(x, y, L_.ColPriceW, rh, ty, fmt::format("{:.2f}", row.Price), Align::Right);
    x += L_.ColPriceW;
    valueColumn(x, y, L_.ColCurW, rh, ty, row.Currency, Align::Center);
    x += L_.ColCurW;
    valueColumn(x, y, L_.ColAmountW, rh, ty, fmt::format("{:.2f}", row.Amount), Align::Right);
    x += L_.ColAmountW;
    valueColumn(x, y, L_.ColTerminW, rh, ty, row.Termin, Align::Center);
    return y + rh;
  }

  // The description in lines of 3.2 mm; lines that do not fit are dropped.
  void drawWrappedCell(const std::string& text, double x, double y, double w, double h) {
    std::string t = trimmed(text);
    if (t.empty()) return;
    double ly = y + 1;
    // Splits at the width calcRowHeight measures with, the column less 4. Three lines give a row
    // of at least 3 * 3.2 + 2 = 11.6, and the last of them ends at 1 + 9.6 = 10.6.
    for (const auto& line : doc_.split_lines(t, w - 4)) {
      if (ly + 3.2 > y + h) break;
      doc_.cell(x + 2, ly, w - 4, 3.2, line);
      ly += 3.2;
    }
  }

  // Starts at the document's current y, moves the document to the bar's lower edge and returns
  // that edge. The amount is the sum of the row amounts, so it contains no VAT.
  double drawGroupSummaryBar(const std::string& group, long long qty, const std::string& currency, double amount) {
    const double y = doc_.y();
    const double w = L_.PageW - L_.MarginL - L_.MarginR;
    doc_.set_fill_color(kBarFill);
    doc_.set_draw_color(kBarLine);
    doc_.rect(L_.MarginL, y, w, 7, RectStyle::FillOutline);
    doc_.set_font(kBoldFontFamily, 8.5);
    doc_.set_text_color(kDark);
    std::string name = text::to_upper(trimmed(group));
    if (name.empty()) name = "GENEL";
    doc_.fit_cell(L_.MarginL + 2, y + 1.2, 0.4 * w, 4.6, name);
    doc_.fit_cell(L_.MarginL + 0.35 * w, y + 1.2, 0.6 * w - 2, 4.6,
              fmt::format("TOPLAM {} ADET: {}   TOPLAM {} TUTAR: {} {}", name, qty, name, formatCurrencyTR(amount),
                          currency),
              Align::Right);
    doc_.set_text_color(kBlack);
    doc_.set_draw_color(kGold);
    doc_.set_xy(L_.MarginL, y + 7);
    return y + 7;
  }

  PdfDocument& doc_;
  pdfLayout L_;
  const OrderFormHeader& header_;
  CategorySizeMap sizeMap_;
  // Points into the caller's row vector, which must not be resized or reordered during drawing.
  std::vector<RowGroup> groups_;
  OrderTotals totals_;
  bool hasVat_;
  double vatRate_;
};

}  // namespace

// The page size is read from the document, so its orientation must be settled before. With 10 mm
// margins, a page 320 wide leaves 320 - 20 - 138 - 78 = 84 for the sizes, or 5.25 per column.
pdfLayout newPdfLayout(const PdfDocument& doc) {
  pdfLayout l;
  l.PageW = doc.page_width();
  l.PageH = doc.page_height();
  // The size area takes what the five left and five right columns leave,
  // but never less than 70 mm.
  l.CentralW = std::max(70.0, l.PageW - l.MarginL - l.MarginR - 138 - 78);
  return l;
}

// Both fonts are registered here, before the footer or the renderer selects them by family name.
PdfDocument newOrderPdf() {
  PdfDocument doc(Orientation::Landscape);
  doc.set_margins(10, 10, 10);
  doc.set_bottom_margin(12);
  doc.register_font(kFontFamily, std::string(kFontFile));
  doc.register_font(kBoldFontFamily, std::string(kBoldFontFile));
  // The total page count is not known while pages are being drawn, so the footer writes this
  // placeholder for it.
  doc.set_total_pages_alias("{nb}");
  // Captures nothing and works on the document passed to it, so it does not depend on the local
  // doc, which is returned by value. The doubled braces are fmt's escape: page 2 yields "Sayfa
  // 2/{nb}".
  doc.set_footer([](PdfDocument& d) {
    d.set_font(kFontFamily, 8);
    d.cell(d.left_margin(), d.page_height() - 10, d.page_width() - d.left_margin() - d.right_margin(), 10,
           fmt::format("Sayfa {}/{{nb}}", d.page_no()), Align::Right);
  });
  return doc;
}

// Each text line takes 3.2 and the cell 2 of padding, so two lines need 8.4. RowH is the lower
// bound and also the height of a row without a description.
double calcRowHeight(const PdfDocument& doc, const pdfLayout& layout, const PdfRow& row) {
  std::string description = trimmed(row.Description);
  if (description.empty()) return layout.RowH;
  // Measured in whatever font is selected at this moment, as the row's
  // place on the page is decided before the row's own font is set.
  double lines = static_cast<double>(doc.split_lines(description, layout.ColDescLeft - 4).size());
  return std::max(layout.RowH, lines * 3.2 + 2);
}

void renderOrderGrid(PdfDocument& doc, const OrderFormHeader& header, const std::vector<PdfRow>& rows, bool hasVat,
                     double vatRate) {
  // The renderer is a temporary that ends with this statement, so its references to header and
  // rows do not outlive the call.
  OrderFormRenderer(doc, header, rows, hasVat, vatRate).render();
}

// The inner block ends the document and the timer before ReleaseFreedMemory runs: the document's
// memory is freed by then, and the release is not counted as render time. The finished bytes are
// kept in pdf outside the block.
std::string OrderFormPdf(const OrderFormHeader& header, const std::vector<OrderLineRaw>& lines) {
  std::string pdf;
  {
    metrics::ScopedTimer timer(metrics::kRenderSeconds, metrics::kRenderHelp, {{"document", "order_form"}});
    VatChoice vat = firstPositiveVatRate(lines);
    PdfDocument doc = newOrderPdf();
    // The folded rows are a temporary that lives until this call returns, which covers the
    // renderer's pointers into them.
    renderOrderGrid(doc, header, normalizeOrderLinesForPdf(lines), vat.hasVat, vat.vatRate);
    pdf = doc.output();
  }
  render::ReleaseFreedMemory();
  return pdf;
}

}  // namespace korvel::orders
