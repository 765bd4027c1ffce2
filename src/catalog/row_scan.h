#pragma once
// List look-ups of the catalogue that leave out the rows they cannot read
// (see db/row_scan.h for what a read error is).
#include "db/result.h"
#include "db/row_scan.h"

#include <functional>
#include <string>
#include <vector>

namespace korvel::catalog {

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
