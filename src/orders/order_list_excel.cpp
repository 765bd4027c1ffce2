/*
 * Produces the order export in three steps: GetOrderListExcel runs the filtered statement,
 * ReadOrderListExcelRows copies its rows into records, and OrderListWorkbook writes those into an
 * XLSX file and returns its bytes. The search pattern and the rule for unknown dollar amounts are
 * shared with the order list, so both treat them alike. The market condition arrives ready-made
 * from the caller and is spliced in as SQL text, while the other filters are bound as parameters.
 */
#include "orders/order_list_excel.h"

#include "base/metrics.h"
#include "db/row_scan.h"
#include "render/xlsx_memory.h"
#include "orders/order_list.h"

#include <fmt/format.h>
#include <xlsxwriter.h>

#include <array>
#include <stdexcept>
#include "sql/statements.h"

namespace korvel::orders {
using render::MemoryFile;
namespace {

// The position of a title is its column number, so the order must match the column numbers used in
// OrderListWorkbook. A new column needs a title here, a larger array size and a write in the row
// loop.
constexpr std::array<const char*, 14> kTitles = {
    "Sipariş No", "Tarih", "Cari Kod", "Cari Adı", "Temsilci", "Piyasa", "PB", "Tutar", "Tutar (USD)",
    "Paketlenen Tutar", "Paketlenen (USD)", "Paketlenme (%)", "USD Kur", "Açıklama",
};

// Turns the library's error codes into exceptions, so a failed cell write ends the export instead
// of leaving a gap in the workbook.
void check(lxw_error err) {
  if (err != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(err));
}

// Borrows the worksheet, which belongs to the workbook and is freed with it; a Sheet must not be
// used after workbook_close.
class Sheet {
 public:
  explicit Sheet(lxw_worksheet* ws) : ws_(ws) {}
  void text(lxw_row_t row, lxw_col_t col, const std::string& s) {
    check(worksheet_write_string(ws_, row, col, s.c_str(), nullptr));
  }
  // An unknown figure stays an empty cell.
  void number(lxw_row_t row, lxw_col_t col, std::optional<double> v) {
    if (v) check(worksheet_write_number(ws_, row, col, *v, nullptr));
  }

 private:
  lxw_worksheet* ws_;
};

}  // namespace

db::ResultSet GetOrderListExcel(db::ErpDb& erp, std::string_view piyasa_where, std::string_view search,
                                std::string_view curr_acc_code, std::string_view order_date) {
  // The filters are handled in the fixed order search, account, date, because parameters are
  // matched by position. With only a date given, the first two clauses go and the date becomes the
  // sole parameter.
  db::ErpStatement stmt = db::erp_statement(sql::erp::order_list_excel).splice("PIYASA_FILTER", piyasa_where);
  db::Params params;
  if (search.empty()) stmt = stmt.without_clause("search");
  else params.push_back(db::Param::str(OrderSearchPattern(search)));
  if (curr_acc_code.empty()) stmt = stmt.without_clause("account");
  else params.push_back(db::Param::str(curr_acc_code));
  if (order_date.empty()) stmt = stmt.without_clause("date");
  else params.push_back(db::Param::str(order_date));
  return erp.query(stmt, params);
}

OrderListExcelRow ReadOrderListExcelRow(const db::ResultSet& rs, const db::Row& row) {
  OrderListExcelRow o;
  o.OrderHeaderID = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "OrderHeaderID"));
  o.OrderNumber = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "OrderNumber"));
  o.OrderDate = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "OrderDate"));
  o.CurrAccCode = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "CurrAccCode"));
  o.CurrAccDescription = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "CurrAccDescription"));
  o.MusteriTemsilcisi = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "MusteriTemsilcisi"));
  o.Piyasa = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "Piyasa"));
  o.DocCurrencyCode = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "DocCurrencyCode"));
  o.TotalAmount = db::FloatOrZero(rs, row, db::column_at(kOrderListExcelColumns, "TotalAmount"));
  o.TotalAmountUSD = db::FloatOrZero(rs, row, db::column_at(kOrderListExcelColumns, "TotalAmountUSD"));
  o.PackedAmount = db::FloatOrZero(rs, row, db::column_at(kOrderListExcelColumns, "PackedAmount"));
  o.PackedUSD = db::FloatOrZero(rs, row, db::column_at(kOrderListExcelColumns, "PackedUSD"));
  o.PackedRatePct = db::FloatOrZero(rs, row, db::column_at(kOrderListExcelColumns, "PackedRatePct"));
  o.Description = db::TextOrEmpty(rs, row, db::column_at(kOrderListExcelColumns, "Description"));
  // Kept optional so that a missing rate isn't taken for 0; the call below needs it, along with
  // the currency and amounts read above.
  o.ExchangeRateUSD = row.opt_f64(db::column_at(kOrderListExcelColumns, "ExchangeRateUSD"));
  orders::ClearUnknownDollarFigures(o.DocCurrencyCode, o.ExchangeRateUSD, o.TotalAmountUSD, o.PackedUSD);
  return o;
}

std::vector<OrderListExcelRow> ReadOrderListExcelRows(const db::ResultSet& rs) {
  std::vector<OrderListExcelRow> rows;
  rows.reserve(rs.rows.size());
  for (const auto& row : rs.rows) rows.push_back(ReadOrderListExcelRow(rs, row));
  return rows;
}

std::string OrderListWorkbook(const std::vector<OrderListExcelRow>& rows) {
  metrics::ScopedTimer timer(metrics::kRenderSeconds, metrics::kRenderHelp, {{"document", "order_list_xlsx"}});
  // Supplies the path the library writes to. It must outlive the workbook, as the finished file is
  // read back from it after the close.
  MemoryFile file;
  // Rows go to a temporary file as they are written instead of staying in
  // memory until the end; they are written strictly in order.
  lxw_workbook_options options{};
  // In this mode a row is flushed once a later one is begun and can't be written to again, so the
  // titles in row 0 have to come before the orders.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(file.path().c_str(), &options);
  if (!wb) throw std::runtime_error("workbook could not be created");
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Orders");
  if (!ws) {
    // This failure comes before the try block, so the workbook has to be released here.
    workbook_close(wb);
    throw std::runtime_error("worksheet could not be added");
  }
  try {
    Sheet sheet(ws);
    for (lxw_col_t c = 0; c < kTitles.size(); ++c) sheet.text(0, c, kTitles[c]);
    // Row 0 holds the titles, so the first order goes to row 1. Without orders the workbook still
    // has its title row.
    lxw_row_t r = 1;
    for (const auto& o : rows) {
      sheet.text(r, 0, o.OrderNumber);
      sheet.text(r, 1, o.OrderDate);
      sheet.text(r, 2, o.CurrAccCode);
      sheet.text(r, 3, o.CurrAccDescription);
      sheet.text(r, 4, o.MusteriTemsilcisi);
      sheet.text(r, 5, o.Piyasa);
      sheet.text(r, 6, o.DocCurrencyCode);
      sheet.number(r, 7, o.TotalAmount);
      sheet.number(r, 8, o.TotalAmountUSD);
      sheet.number(r, 9, o.PackedAmount);
      sheet.number(r, 10, o.PackedUSD);
      sheet.number(r, 11, o.PackedRatePct);
      sheet.number(r, 12, o.ExchangeRateUSD);
      sheet.text(r, 13, o.Description);
      ++r;
    }
  } catch (...) {
    // The library's workbook and its temporary file are freed either way.
    workbook_close(wb);
    throw;
  }
  // Closing is what assembles the XLSX file, so it must succeed before the contents are read. It
  // stays outside the try block because it frees the workbook even when it fails; inside, the
  // handler would close it a second time.
  check(workbook_close(wb));
  return file.contents();
}

}  // namespace korvel::orders
