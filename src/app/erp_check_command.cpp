#include "app/erp_check_command.h"

#include "base/env_files.h"
#include "base/settings.h"
#include "db/erp_check.h"
#include "finance/statements.h"
#include "sql/statements.h"

#include <filesystem>
#include <iostream>

namespace korvel::app {

std::vector<db::ErpReader> ErpReaders() {
  return {
      db::reader_of(sql::erp::statements, finance::kStatementColumns),
      db::reader_of(sql::erp::statement_pdf, finance::kPdfStatementColumns),
      db::reader_of(sql::erp::statement_details, finance::kStatementDetailColumns),
      db::reader_of(sql::erp::statement_pdf_details, finance::kStatementDetailColumns),
  };
}

int run_erp_check(bool json) {
  base::load_env_files(std::filesystem::current_path());
  Settings settings = Settings::from_env();
  if (settings.mssql_conn.empty()) {
    std::cerr << "MSSQL_CONN is empty\n";
    return 2;
  }
  std::vector<db::ErpCheckResult> results;
  try {
    auto erp = db::open_erp_describer(settings.mssql_conn, settings);
    results = db::check_erp_statements(*erp, ErpReaders(), {});
  } catch (const std::exception& e) {
    std::cerr << "ERP check: cannot reach the ERP: " << e.what() << "\n";
    return 2;
  }
  std::cout << (json ? db::erp_check_json(results) : db::erp_check_text(results));
  for (const auto& r : results)
    if (!r.ok) return 1;
  return 0;
}

}  // namespace korvel::app
