#pragma once
// The four assignment sets of a user -- roles, departments, markets and
// linked ERP accounts -- written inside the caller's transaction. Codes are
// used exactly as given; a role, department or ERP account code that names
// nothing inserts nothing, a market code is stored unchecked.
#include "users/user_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::db {
class PgTx;
}

namespace korvel::users {

// Inserts the sets of u for the user (nothing is deleted first). Throws
// db::DbError.
void InsertUserAssignments(db::PgTx& tx, int64_t user_id, const UserWrite& u);
// Removes every assignment of the user.
void DeleteUserAssignments(db::PgTx& tx, int64_t user_id);

// The sets as stored, each in code order, for telling which ones a save
// changed.
struct AssignmentSets {
  std::string roles, departments, piyasalar, nebim_users;
};
AssignmentSets ReadAssignmentSets(db::PgTx& tx, int64_t user_id);
// The names of the sets that differ ("roles", "departments", ...).
std::vector<std::string> ChangedSets(const AssignmentSets& before, const AssignmentSets& after);

}  // namespace korvel::users
