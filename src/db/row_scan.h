#pragma once
// Strict reading of result columns: a NULL where a plain text or number is
// expected is a read error of the row, worded as the ERP client words it,
// so the caller can skip the row or fail.
#include "db/result.h"

#include <string>

namespace korvel::db {

// The text of column i; throws DbError for NULL.
std::string ScanText(const ResultSet& rs, const Row& row, size_t i);
// The number of column i; throws DbError for NULL or a non-number.
double ScanFloat(const ResultSet& rs, const Row& row, size_t i);
// The truth value of column i; throws DbError for NULL or a non-boolean.
bool ScanBool(const ResultSet& rs, const Row& row, size_t i);

// Reading by the nullable rules, for rows one of which must never fail a
// whole list or document: NULL gives "" or 0 (the JSON forms of an invalid
// NullString and NullFloat64); a value that is there but cannot be
// converted is still a read error.
std::string TextOrEmpty(const ResultSet& rs, const Row& row, size_t i);
double FloatOrZero(const ResultSet& rs, const Row& row, size_t i);
bool BoolOrFalse(const ResultSet& rs, const Row& row, size_t i);

}  // namespace korvel::db
