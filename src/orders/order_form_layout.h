#pragma once
// Drawing of the order form on a landscape A4 page: header with logo and
// order data, totals box, the two-level grid header with one size row per
// size group, one grid row per product-colour combination, a summary bar
// after each product main group, and "Sayfa N/M" in every footer.
#include "orders/order_form.h"
#include "render/pdf_document.h"

namespace korvel::orders {
using render::PdfDocument;

// Column widths and page geometry in millimetres.
struct pdfLayout {
  double PageW = 0, PageH = 0;
  double MarginL = 10, MarginR = 10, MarginT = 10, MarginB = 12;
  double ColModelW = 24, ColRenkW = 24;
  double ColGroupW = 20, ColGroupW2 = 20;
  double ColDescLeft = 50;
  double ColQtyW = 12, ColPriceW = 16, ColCurW = 10, ColAmountW = 20, ColTerminW = 20;
  double CentralW = 70;  // the size area, always 16 columns
  double HeaderSizeH = 6;
  double RowH = 7;
};

pdfLayout newPdfLayout(const PdfDocument& doc);

// A landscape A4 document with the form's margins, fonts and footer. The
// fonts are registered without checking their files: a missing file makes
// output() fail.
PdfDocument newOrderPdf();

// Draws every page of the form.
void renderOrderGrid(PdfDocument& doc, const OrderFormHeader& header, const std::vector<PdfRow>& rows, bool hasVat,
                     double vatRate);

// The whole form of one order as PDF bytes (timed as the "order_form"
// document). Throws when the document cannot be written.
std::string OrderFormPdf(const OrderFormHeader& header, const std::vector<OrderLineRaw>& lines);

// Height of a grid row: 7 mm, or more for a description that wraps.
double calcRowHeight(const PdfDocument& doc, const pdfLayout& layout, const PdfRow& row);

}  // namespace korvel::orders
