#pragma once
// Strict reading of result columns for the catalogue's records: a NULL
// where a plain text or number is expected is a read error of the row, as
// the ERP client reports it, so the caller can skip the row or fail.
#include "db/result.h"

#include <functional>
#include <string>
#include <vector>

namespace korvel::catalog {

// The text of column i; throws db::DbError for NULL.
std::string ScanText(const db::ResultSet& rs, const db::Row& row, size_t i);
// The number of column i; throws db::DbError for NULL or a non-number.
double ScanFloat(const db::ResultSet& rs, const db::Row& row, size_t i);

// Receives the read error of a row that a list look-up leaves out.
using SkippedRow = std::function<void(const std::string& error)>;

// Reads every row with read(row); a row whose reading throws db::DbError is
// reported to skipped and left out.
template <typename T, typename Read>
std::vector<T> ReadRows(const db::ResultSet& rs, Read read, const SkippedRow& skipped) {
  std::vector<T> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    try {
      out.push_back(read(row));
    } catch (const db::DbError& e) {
      skipped(e.what());
    }
  }
  return out;
}

}  // namespace korvel::catalog
