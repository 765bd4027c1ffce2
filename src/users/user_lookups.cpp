/*
 * Picks the SQL statement of a selection list and returns its rows as plain texts. Values carry no
 * column names, so callers match them to keys by position.
 */
#include "users/user_lookups.h"

#include "db/pg.h"
#include "sql/statements.h"

#include <string_view>

namespace korvel::users {
namespace {

std::string_view statement(Lookup lookup) {
  switch (lookup) {
    case Lookup::roles: return sql::app::user_lookup_roles;
    case Lookup::departments: return sql::app::user_lookup_departments;
    case Lookup::piyasalar: return sql::app::user_lookup_piyasalar;
    case Lookup::role_options: return sql::app::user_lookup_role_options;
    case Lookup::department_options: return sql::app::user_lookup_department_options;
    case Lookup::piyasa_options: return sql::app::user_lookup_piyasa_options;
    case Lookup::nebim_user_options: return sql::app::user_lookup_nebim_user_options;
  }
  // Reached only by a value outside the enumerators; a new list needs its own case above.
  return {};
}

}  // namespace

std::vector<std::vector<std::string>> ReadLookup(db::PgPool& pool, Lookup lookup) {
  auto rs = pool.query(statement(lookup));
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : rs.rows) {
    std::vector<std::string> values;
    bool complete = true;
    for (size_t i = 0; i < rs.columns.size() && complete; ++i) {
      // The first NULL ends the row and drops what was collected, so a returned row has one text
      // for every column and can be indexed without a length check.
      complete = !row.is_null(i);
      if (complete) values.push_back(row.text(i));
    }
    if (complete) rows.push_back(std::move(values));
  }
  return rows;
}

}  // namespace korvel::users
