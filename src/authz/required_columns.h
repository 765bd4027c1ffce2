#pragma once
// Reading a column that the record needs: NULL is a conversion failure of
// the row, as it is for a typed scan, rather than an empty value.
#include "db/result.h"

#include <string>

namespace korvel::authz {

inline std::string required_text(const db::Row& row, size_t i) {
  if (row.is_null(i)) throw db::DbError("column " + std::to_string(i + 1) + " is NULL");
  return row.text(i);
}

inline bool required_bool(const db::Row& row, size_t i) {
  if (row.is_null(i)) throw db::DbError("column " + std::to_string(i + 1) + " is NULL");
  return row.boolean(i);
}

}  // namespace korvel::authz
