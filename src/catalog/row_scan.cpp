/*
 * Turns result cells into C++ values for the row readers, with every failure raised as a
 * db::DbError that names the column's index and name.
 */
#include "catalog/row_scan.h"

#include <fmt/format.h>

namespace korvel::catalog {
namespace {

[[noreturn]] void scan_error(const db::ResultSet& rs, size_t i, std::string_view what) {
  // An index past the column list gives an empty name instead of an out-of-range read.
  std::string name = i < rs.columns.size() ? rs.columns[i] : "";
  throw db::DbError(fmt::format("sql: Scan error on column index {}, name {:?}: {}", i, name, what));
}

}  // namespace

std::string ScanText(const db::ResultSet& rs, const db::Row& row, size_t i) {
  if (row.is_null(i)) scan_error(rs, i, "converting NULL to string is unsupported");
  return row.text(i);
}

double ScanFloat(const db::ResultSet& rs, const db::Row& row, size_t i) {
  if (row.is_null(i)) scan_error(rs, i, "converting NULL to float64 is unsupported");
  try {
    return row.f64(i);
  } catch (const db::DbError& e) {
    scan_error(rs, i, e.what());
  }
}

}  // namespace korvel::catalog
