/*
 * Checks ERP statements against the columns the code reads from them, and turns the outcome into a
 * process exit status. ErpReaders pairs each listed statement with the column list exported by the
 * module that reads it, and ErpBoundParams supplies parameter values for a statement that needs
 * them. run_erp_check loads the settings, opens a describer on the ERP, hands both tables to
 * db::check_erp_statements and prints the results as text or JSON.
 */
#include "app/erp_check_command.h"

#include "orders/order_validation.h"

#include "base/env_files.h"
#include "base/settings.h"
#include "db/erp_check.h"
#include "catalog/order_inventory.h"
#include "catalog/product_groups.h"
#include "catalog/product_lookups.h"
#include "finance/customer_lists.h"
#include "finance/statements.h"
#include "orders/order_form_queries.h"
#include "orders/order_list.h"
#include "orders/order_list_excel.h"
#include "orders/order_read.h"
#include "orders/order_write.h"
#include "rates/currency_rates.h"
#include "sql/statements.h"

#include <filesystem>
#include <iostream>

namespace korvel::app {

// The column lists are the readers' own constants, not copies, so a changed reader changes what is
// checked. A statement left out here is not checked by run_erp_check.
std::vector<db::ErpReader> ErpReaders() {
  using db::reader_of;
  // The header's columns come from a function call, so this entry is built directly instead of
  // through reader_of. Both statement detail queries share kStatementDetailColumns: a column
  // changed for one must change in the other.
  return {
      {sql::erp::order_header, orders::OrderHeaderColumns()},
      reader_of(sql::erp::order_lines, orders::kOrderLineColumns),
      reader_of(sql::erp::order_exists, orders::kOrderExistsColumns),
      reader_of(sql::erp::customer_in_scope, orders::kCustomerInScopeColumns),
      reader_of(sql::erp::order_form_header, orders::kOrderFormHeaderColumns),
      reader_of(sql::erp::order_form_lines, orders::kOrderFormLineColumns),
      reader_of(sql::erp::order_list, orders::kOrderListColumns),
      reader_of(sql::erp::order_list_excel, orders::kOrderListExcelColumns),
      reader_of(sql::erp::order_number_next, orders::kOrderNumberColumns),
      reader_of(sql::erp::order_header_lock, orders::kOrderHeaderLockColumns),
      reader_of(sql::erp::order_lines_stored, orders::kStoredLineColumns),
      reader_of(sql::erp::order_line_invoiced, orders::kLineInvoicedColumns),
      reader_of(sql::erp::variants_missing, orders::kVariantsMissingColumns),
      reader_of(sql::erp::product_groups, catalog::kProductGroupColumns),
      reader_of(sql::erp::product_list, catalog::kProductListColumns),
      reader_of(sql::erp::product_detail, catalog::kProductDetailColumns),
      reader_of(sql::erp::product_colors, catalog::kProductColorColumns),
      reader_of(sql::erp::product_color_sizes, catalog::kProductColorSizeColumns),
      reader_of(sql::erp::product_second_colors, catalog::kProductSecondColorColumns),
      reader_of(sql::erp::order_inventory, catalog::kOrderInventoryColumns),
      reader_of(sql::erp::today_currency, rates::kTodayCurrencyColumns),
      reader_of(sql::erp::accounts_list, finance::kAccountColumns),
      reader_of(sql::erp::customer_list, finance::kCustomerListColumns),
      reader_of(sql::erp::statements, finance::kStatementColumns),
      reader_of(sql::erp::statement_pdf, finance::kPdfStatementColumns),
      reader_of(sql::erp::statement_details, finance::kStatementDetailColumns),
      reader_of(sql::erp::statement_pdf_details, finance::kStatementDetailColumns),
  };
}

// Keyed by statement text, the same constant ErpReaders uses; std::less<> allows look-up by
// string_view without building a string.
std::map<std::string, db::Params, std::less<>> ErpBoundParams() {
  using db::Param;
  // Values are positional: one integer, then three strings, in the order the statement's
  // parameters expect.
  return {
      {std::string(sql::erp::order_list), {Param::i64(51), Param::str(""), Param::str(""), Param::str("")}},
  };
}

// Returns 0 when every result is ok, 1 when at least one is not, and 2 when MSSQL_CONN is empty or
// the check threw.
int run_erp_check(bool json) {
  // Must precede Settings::from_env, which reads the environment; the outcome therefore depends on
  // the directory the command is started in.
  base::load_env_files(std::filesystem::current_path());
  Settings settings = Settings::from_env();
  if (settings.mssql_conn.empty()) {
    std::cerr << "MSSQL_CONN is empty\n";
    return 2;
  }
  // Declared outside the try so the report can be written after the connection is gone.
  std::vector<db::ErpCheckResult> results;
  try {
    auto erp = db::open_erp_describer(settings.mssql_conn, settings);
    results = db::check_erp_statements(*erp, ErpReaders(), ErpBoundParams());
  } catch (const std::exception& e) {
    std::cerr << "ERP check: cannot reach the ERP: " << e.what() << "\n";
    return 2;
  }
  // The full report goes out before the status is decided, so a run ending in 1 still shows every
  // result. Errors go to stderr, which keeps JSON on stdout parseable.
  std::cout << (json ? db::erp_check_json(results) : db::erp_check_text(results));
  for (const auto& r : results)
    if (!r.ok) return 1;
  return 0;
}

}  // namespace korvel::app
