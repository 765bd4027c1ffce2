/*
 * Reads columns strictly, adding the column's index and name to NULL and conversion errors. The
 * lenient readers answer NULL themselves and pass other values to the strict ones, so
 * unconvertible text still throws.
 */
#include "db/row_scan.h"

#include <fmt/format.h>

namespace korvel::db {
namespace {

[[noreturn]] void scan_error(const ResultSet& rs, size_t i, std::string_view what) {
  // Names and cells are separate vectors, so a position without a name is reported as "" instead
  // of being read out of bounds.
  std::string name = i < rs.columns.size() ? rs.columns[i] : "";
  throw DbError(fmt::format("sql: Scan error on column index {}, name {:?}: {}", i, name, what));
}

}  // namespace

std::string ScanText(const ResultSet& rs, const Row& row, size_t i) {
  if (row.is_null(i)) scan_error(rs, i, "converting NULL to string is unsupported");
  return row.text(i);
}

double ScanFloat(const ResultSet& rs, const Row& row, size_t i) {
  if (row.is_null(i)) scan_error(rs, i, "converting NULL to float64 is unsupported");
  try {
    return row.f64(i);
  } catch (const DbError& e) {
    // Rethrown with the position: "abc" in column 2, "qty", ends as: index 2, name "qty":
    // converting "abc" to a number failed.
    scan_error(rs, i, e.what());
  }
}

bool ScanBool(const ResultSet& rs, const Row& row, size_t i) {
  if (row.is_null(i)) scan_error(rs, i, "converting NULL to bool is unsupported");
  try {
    return row.boolean(i);
  } catch (const DbError& e) {
    scan_error(rs, i, e.what());
  }
}

std::string TextOrEmpty(const ResultSet& rs, const Row& row, size_t i) {
  return row.is_null(i) ? std::string() : ScanText(rs, row, i);
}

double FloatOrZero(const ResultSet& rs, const Row& row, size_t i) {
  return row.is_null(i) ? 0 : ScanFloat(rs, row, i);
}

bool BoolOrFalse(const ResultSet& rs, const Row& row, size_t i) {
  return row.is_null(i) ? false : ScanBool(rs, row, i);
}

}  // namespace korvel::db
