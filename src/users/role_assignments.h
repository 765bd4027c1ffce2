#pragma once
// Replacing a whole list at once: the roles of a user, and the department
// and market lists of a role (the routes: users/role_assignment_handlers.h).
// Each replacement deletes the owner's rows and inserts one per code inside
// the caller's transaction. Database failures throw db::DbError.
#include <cstdint>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
class PgTx;
}  // namespace korvel::db

namespace korvel::users {

enum class AssignedList {
  user_roles,        // dfrole_usr of a user; a code that names no role inserts nothing
  role_departments,  // dfrole_dprt of a role; a code that names no department inserts nothing
  role_piyasalar,    // dfrole_piyasa of a role; market codes are stored unchecked
};

void DeleteAssignedList(db::PgTx& tx, AssignedList list, int64_t owner);
void InsertAssignedItem(db::PgTx& tx, AssignedList list, int64_t owner, const std::string& code);

// The codes of a role's department or market list (role_departments or
// role_piyasalar), sorted, in the form the replacement takes them, so that a
// screen can read a list, edit it and send it back whole. Throws
// korvel::NotFound when no such role exists.
std::vector<std::string> ReadRoleList(db::PgPool& pool, AssignedList list, int64_t role_id);

// The user's role ids for the activity entry of a change; empty when they
// cannot be read (logged).
std::vector<int64_t> RoleIdsOrNone(db::PgPool& pool, int64_t user_id);

}  // namespace korvel::users
