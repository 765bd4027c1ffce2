#pragma once
// The open wholesale orders of the caller's markets as an XLSX workbook
// (GET /api/orders/export).
#include "db/erp.h"
#include "db/erp_columns.h"
#include "db/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::orders {

// The columns ReadOrderListExcelRow reads.
inline constexpr db::ErpColumn kOrderListExcelColumns[] = {
    {"OrderHeaderID", db::ColumnClass::Text},       {"OrderNumber", db::ColumnClass::Text},
    {"OrderDate", db::ColumnClass::Text},           {"CurrAccCode", db::ColumnClass::Text},
    {"CurrAccDescription", db::ColumnClass::Text},  {"MusteriTemsilcisi", db::ColumnClass::Text},
    {"Piyasa", db::ColumnClass::Text},              {"DocCurrencyCode", db::ColumnClass::Text},
    {"TotalAmount", db::ColumnClass::Decimal},      {"TotalAmountUSD", db::ColumnClass::Decimal},
    {"PackedAmount", db::ColumnClass::Decimal},     {"PackedUSD", db::ColumnClass::Decimal},
    {"PackedRatePct", db::ColumnClass::Decimal},    {"Description", db::ColumnClass::Text},
    {"ExchangeRateUSD", db::ColumnClass::Decimal},
};

// One exported order, by column position of the export statement. The US
// dollar figures are absent when the ERP has no dollar rate (see OrderList).
struct OrderListExcelRow {
  std::string OrderHeaderID;  // read, not exported
  std::string OrderNumber;
  std::string OrderDate;
  std::string CurrAccCode;
  std::string CurrAccDescription;
  std::string MusteriTemsilcisi;
  std::string Piyasa;
  std::string DocCurrencyCode;
  double TotalAmount = 0;
  std::optional<double> TotalAmountUSD;
  double PackedAmount = 0;
  std::optional<double> PackedUSD;
  double PackedRatePct = 0;
  std::string Description;
  std::optional<double> ExchangeRateUSD;
};

// The export statement with the optional filters that are not empty: a
// search text (already trimmed, as OrderSearchText does; matched as the
// order list matches it, in the list's texts and the representative's and
// market's names), an exact account code and an order date (YYYY-MM-DD),
// and the market condition spliced in. Throws db::DbError.
db::ResultSet GetOrderListExcel(db::ErpDb& erp, std::string_view piyasa_where, std::string_view search,
                                std::string_view curr_acc_code, std::string_view order_date);

// One row; throws db::DbError for a row that cannot be read.
OrderListExcelRow ReadOrderListExcelRow(const db::ResultSet& rs, const db::Row& row);
// Every row; the first that cannot be read fails the whole export, since a
// workbook that silently lacks an order would be taken as complete.
std::vector<OrderListExcelRow> ReadOrderListExcelRows(const db::ResultSet& rs);

// The workbook: sheet "Orders", the title row, then one row per order.
// Throws std::runtime_error with the writer's message when it fails.
std::string OrderListWorkbook(const std::vector<OrderListExcelRow>& rows);

}  // namespace korvel::orders
