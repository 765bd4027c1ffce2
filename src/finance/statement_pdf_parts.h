#pragma once
// The pieces both statement PDFs are drawn from: fonts, widths, wrapping,
// page breaks, the page header, the currency bar and the currency groups.
// Landscape A4 (297 x 210 mm), 8 mm margins, content down to 15 mm above
// the bottom edge; coordinates in mm from the top-left corner.
#include "render/document_assets.h"
#include "render/pdf_document.h"
#include "finance/statements.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::finance::statement_pdf {

using render::PdfDocument;
using render::Rgb;

inline constexpr Rgb colorPrimary{149, 113, 22};
inline constexpr Rgb colorSecondary{218, 193, 151};
inline constexpr Rgb colorDetailFill{242, 235, 222};
inline constexpr Rgb hColorPrimary{149, 113, 22};
inline constexpr Rgb hColorSecondary{218, 193, 151};
inline constexpr Rgb kNeutralLine{200, 200, 200};
inline constexpr double kUsableWidth = 281;  // 297 less two 8 mm margins

// The files a statement PDF reads; by default those of the working directory.
struct Files {
  std::string font{render::kFontFile};
  std::string bold{render::kBoldFontFile};
  std::string logo{render::kLogoFile};
};

// The titles and base widths of the statement columns and of the invoice lines.
const std::vector<std::string>& mainCols();
const std::vector<double>& mainWbase();
const std::vector<std::string>& dCols();
const std::vector<double>& dWbase();

// Landscape A4, unit mm, margins 8 mm, no automatic page breaks (bottom 15 mm).
PdfDocument NewStatementDocument();

// Registers "dejavu" and "dejavu-b" when their files exist; a missing one is
// logged ("⚠️ Font bulunamadı: ...") when log_missing, and selecting that
// family then fails the document.
void ensureFonts(PdfDocument& pdf, const Files& files, bool log_missing);

// Widths scaled to total; with a sum of 0 or less every column gets an
// equal share when equal_share_fallback, as the detailed PDF does.
std::vector<double> normalizeWidths(const std::vector<double>& base, double total, bool equal_share_fallback = true);

// Lines of text that fit width in the current font (width <= 0 counts as 1).
std::vector<std::string> splitLinesSafe(const PdfDocument& pdf, std::string_view text, double width);
// Line k as a borderless left-aligned cell width x lineH at (x, y + k*lineH).
void drawWrapText(PdfDocument& pdf, std::string_view text, double x, double y, double width, double lineH);
// lineHeight times the number of lines of text in colWidth less 2*padX (at
// least 1 mm wide), at least lineHeight.
double calcRowHeightForText(const PdfDocument& pdf, std::string_view text, double colWidth, double lineHeight,
                            double padX);
// True when a block of h mm does not fit below the current y.
bool needNewPage(const PdfDocument& pdf, double h);
// "—" for blank text.
std::string nullToDash(std::string_view s);
// Today (server time) as DD.MM.YYYY.
std::string TodayText();

// Logo, titles, date, the account and date-range boxes and the rule below
// them; returns the y where the table starts (61).
double drawPageHeader(PdfDocument& pdf, const Files& files, std::string_view accountCode, std::string_view cariIsim,
                      std::string_view start, std::string_view end);

// How a row of column titles is drawn: font size, colours, box height, the
// title's inset in its box, and how far the row moves y down.
struct HeaderRowStyle {
  double font_size;
  Rgb text, fill, line;
  double height, pad_x, text_dy, text_h, advance;
};
// The statement table's titles, the invoice lines' titles, and the summary's
// titles.
inline constexpr HeaderRowStyle kMainHeader{10.2, {255, 255, 255}, colorPrimary, {120, 90, 20}, 8.4, 2.2, 1.6, 5.2, 8.4};
inline constexpr HeaderRowStyle kDetailHeader{9.2, {0, 0, 0}, colorSecondary, {160, 140, 100}, 6.2, 2.2, 1.2, 3.8, 7.4};
inline constexpr HeaderRowStyle kSummaryHeader{10.2, {255, 255, 255}, hColorPrimary, {120, 90, 20}, 8.4, 2, 1.6, 5.2, 10};
// One titled box per column from the left margin at the current y, titles
// centred in bold; then y moves down by style.advance.
void drawHeaderRow(PdfDocument& pdf, const std::vector<std::string>& titles, const std::vector<double>& widths,
                   const HeaderRowStyle& style);

// How a row of data is drawn: font, colours, the text's inset in its box,
// where the wrapped description (column 4) starts below the box's top and
// its line height (also the height of the one-line cells), and the first
// column aligned to the right.
struct DataRowStyle {
  bool bold;
  double font_size;
  Rgb text, line;
  double pad_x, wrap_dy, line_h;
  size_t right_from;
};
// A statement entry, an invoice line, and a summary entry.
inline constexpr DataRowStyle kMainRow{true, 8.5, {30, 30, 30}, {210, 210, 210}, 2.2, 0.8, 6, 6};
inline constexpr DataRowStyle kDetailRow{false, 8, {60, 60, 60}, {220, 220, 220}, 2.2, 1.4, 5.2, 7};
inline constexpr DataRowStyle kSummaryRow{false, 8.2, {30, 30, 30}, {242, 235, 222}, 2, 0.5, 5.2, 6};
// One outlined box per column from the left margin at the current y, each
// box filled first when cell_fill is given; one-line texts centred in the
// box's height. Then y moves down by height.
void drawDataRow(PdfDocument& pdf, const std::vector<std::string>& cells, const std::vector<double>& widths,
                 double height, const DataRowStyle& style, const Rgb* cell_fill = nullptr);

// The currency bar with the closing balance at the current y; the code
// starts at code_x. Moves y below it (9 mm bar, 2 mm gap).
void drawGroupBar(PdfDocument& pdf, std::string_view currency, double balance, double code_x = 11.2);

// The rows of one currency, in print order, and its closing balance.
struct CurrencyGroup {
  std::string code;
  std::vector<const StatementHeader*> rows;
  double sonBakiye = 0;
};

// Groups by currency in order of first appearance; each group's rows sorted
// stably by date, then document number. The closing balance is the balance
// after the group's last entry in the order the running balance adds them
// up (latest date, then latest running position); the opening row's when
// the group has no entries.
std::vector<CurrencyGroup> GroupByCurrency(const std::vector<StatementHeader>& rows);

// The nine statement cells of a row: texts, then the amounts as Turkish text.
std::vector<std::string> MainCells(const StatementHeader& h);

}  // namespace korvel::finance::statement_pdf
