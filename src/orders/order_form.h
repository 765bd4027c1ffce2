#pragma once
// The order form: one sales order folded into a grid in which every
// product-colour combination is one row and its quantities stand in size
// columns, grouped by size group ("beden" = size). This file holds the data
// and the folding; order_form_layout draws it, order_form_queries reads it.
#include "db/nullable.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::orders {

// Header of the printed form (not the JSON order model of the order read).
struct OrderFormHeader {
  std::string OrderHeaderID;
  std::string OrderNumber;
  std::string CurrAccCode;
  std::string CurrAccName;
  std::string DocCurrency;
  db::NullTime OrderDate;  // invalid (NULL in the ERP) prints no date
  std::string Description;
  std::string InternalDesc;
  std::string OfficeCode;
  std::string CreatedUser;
  std::string CustomerRep;  // "" when none
};

// One order line as read for the form, fields in query order.
struct OrderLineRaw {
  db::NullString OrderLineID;
  std::string ItemCode;
  std::string ColorCode;
  db::NullString ItemDim1Code;  // the size
  db::NullString ItemDim2Code;  // the second colour
  db::NullFloat64 Qty1;
  db::NullFloat64 Price;
  db::NullString DocCurrencyCode;
  db::NullTime DeliveryDate;
  db::NullString LineDescription;
  db::NullString UrunAnaGrubu;  // product main group
  db::NullString UrunAltGrubu;  // product sub group
  db::NullBool IsClosed;
  db::NullString WithHoldingTaxType;
  db::NullString DOVCode;
  db::NullTime PlannedDateOfLading;
  db::NullString CostCenterCode;
  db::NullString VatCode;
  db::NullFloat64 VatRate;
};

// One grid row: a product-colour combination.
struct PdfRow {
  std::string Model;
  std::string Color;
  std::string GroupMain;
  std::string GroupSub;
  std::string Description;
  std::string Category;
  std::map<std::string, long long> SizeQty;
  long long TotalQty = 0;
  double Price = 0;
  std::string Currency;
  double Amount = 0;
  std::string Termin;  // DD.MM.YYYY
  std::map<std::string, bool> ClosedSizes;
};

// Size group code -> size labels in column order.
using CategorySizeMap = std::map<std::string, std::vector<std::string>>;

// The size groups in the order the grid header prints them.
const std::vector<std::string>& categoryOrder();
// The grid header's title of a size group: 48 blanks and the word.
const std::string& categoryTitle(const std::string& code);
// The default size list of a group; empty for any other code.
const std::vector<std::string>& defaultSizeListFor(const std::string& code);

std::string safeTrimUpper(std::string_view s);
std::string normalizeBedenLabelGo(std::string_view raw);
std::string detectBedenGroupGo(const std::vector<std::string>& labels, std::string_view main_group,
                               std::string_view sub_group);

// Folds the lines (in query order) into rows sorted by model, colour and
// size group.
std::vector<PdfRow> normalizeOrderLinesForPdf(const std::vector<OrderLineRaw>& lines);
CategorySizeMap buildCategorySizeMap(const std::vector<PdfRow>& rows);

// The VAT rate of the whole form: the first positive rate in line order.
struct VatChoice {
  bool hasVat = false;
  double vatRate = 0;
};
VatChoice firstPositiveVatRate(const std::vector<OrderLineRaw>& lines);

struct OrderTotals {
  double subtotal = 0;
  double vatAmount = 0;
  double totalWithVat = 0;
};
OrderTotals computeTotals(const std::vector<PdfRow>& rows, bool hasVat, double vatRate);

// Rows of one product main group, in order of first appearance, with the
// sums the group's summary bar prints.
struct RowGroup {
  std::string Name;  // trimmed main group, "GENEL" when empty
  std::vector<const PdfRow*> Rows;
  long long Adet = 0;
  double Tutar = 0;
};
std::vector<RowGroup> groupRowsByMain(const std::vector<PdfRow>& rows);

// A date as DD.MM.YYYY; the zero date (01.01.0001) when invalid.
std::string formatDateTR(const db::NullTime& t);

}  // namespace korvel::orders
