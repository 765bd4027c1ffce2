#pragma once
// The user administration: list with search, detail, save and creation of
// application users with their assignments (the routes:
// users/user_admin_handlers.h). Database failures throw db::DbError.
#include "users/user_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
class PgTx;
}  // namespace korvel::db

namespace korvel::users {

// Every user, or those matching search (user_list_search.sql); a row that
// cannot be read is left out and logged.
std::vector<UserListRow> ListUsers(db::PgPool& pool, const std::string& search);

// The user with its roles, departments, markets and ERP accounts; a list
// that cannot be read stays empty (logged). Throws NotFound when there is
// no such user.
UserDetail GetUserDetail(db::PgPool& pool, int64_t id);

// A save, in three steps within tx: the header (false: no such user; a user
// saved inactive loses its refresh tokens with it), then the sets, replaced
// whole and committed. Only an administrator may give
// or take the administrator role: otherwise ReplaceUserSets throws
// Forbidden.
bool UpdateUserHeader(db::PgTx& tx, int64_t id, const UserWrite& u);
void ReplaceUserSets(db::PgTx& tx, int64_t id, const UserWrite& u, bool caller_is_admin);

// A creation, in three steps within tx: the check that the caller may give
// the roles (Forbidden), the new user without a password (its id), and
// its sets, committed.
void CheckRolesMayBeGiven(db::PgTx& tx, const UserWrite& u, bool caller_is_admin);
int64_t InsertUser(db::PgTx& tx, const UserWrite& u);
void AssignNewUser(db::PgTx& tx, int64_t id, const UserWrite& u);

}  // namespace korvel::users
