#pragma once
// Strict reading of result columns for the catalogue's records: a NULL
// where a plain text or number is expected is a read error of the row, as
// the ERP client reports it, so the caller can skip the row or fail.
#include "db/result.h"

#include <string>

namespace korvel::catalog {

// The text of column i; throws db::DbError for NULL.
std::string ScanText(const db::ResultSet& rs, const db::Row& row, size_t i);
// The number of column i; throws db::DbError for NULL or a non-number.
double ScanFloat(const db::ResultSet& rs, const db::Row& row, size_t i);

}  // namespace korvel::catalog
