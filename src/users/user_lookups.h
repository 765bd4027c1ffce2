#pragma once
// The selection lists of the user administration screens (the routes:
// users/user_lookup_handlers.h). Database failures throw db::DbError.
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

enum class Lookup {
  roles,               // id, code, title
  departments,         // id, code, title (active ones)
  piyasalar,           // code, title (active ones)
  role_options,        // value, label
  department_options,  // value, label (active ones)
  piyasa_options,      // value, label (active ones)
  nebim_user_options,  // label, user_group_code, value (active ones)
};

// The list's rows as texts in column order; a row with a NULL is left out.
std::vector<std::vector<std::string>> ReadLookup(db::PgPool& pool, Lookup lookup);

}  // namespace korvel::users
