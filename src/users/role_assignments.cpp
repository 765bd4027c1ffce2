/*
 * Runs the statements behind the whole-list replacements and reads. An AssignedList value picks
 * the SQL, so one set of functions serves all three lists. Deleting and inserting work in the
 * caller's transaction and do not commit, so the caller decides when the new list counts; the
 * reads go straight to the pool.
 */
#include "users/role_assignments.h"

#include "base/errors.h"
#include "base/log.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "users/mk_user_repository.h"

#include <stdexcept>
#include <string_view>

namespace korvel::users {
namespace {

struct ListStatements {
  std::string_view delete_all, insert_one;
  std::string_view read_codes;  // role lists only
};

// A new AssignedList value needs a case here; without one it gets the empty statements at the end.
ListStatements statements(AssignedList list) {
  switch (list) {
    case AssignedList::user_roles: return {sql::app::user_unassign_roles, sql::app::user_assign_role, {}};
    case AssignedList::role_departments:
      return {sql::app::role_departments_delete, sql::app::role_departments_insert, sql::app::role_departments_codes};
    case AssignedList::role_piyasalar:
      return {sql::app::role_piyasalar_delete, sql::app::role_piyasalar_insert, sql::app::role_piyasalar_codes};
  }
  return {};
}

}  // namespace

void DeleteAssignedList(db::PgTx& tx, AssignedList list, int64_t owner) {
  tx.exec(statements(list).delete_all, {db::Param::i64(owner)});
}

void InsertAssignedItem(db::PgTx& tx, AssignedList list, int64_t owner, const std::string& code) {
  tx.exec(statements(list).insert_one, {db::Param::i64(owner), db::Param::str(code)});
}

std::vector<std::string> ReadRoleList(db::PgPool& pool, AssignedList list, int64_t role_id) {
  auto statement = statements(list).read_codes;
  // user_roles has no read statement, so asking for it is a programming error and stops before the
  // database is reached.
  if (statement.empty()) throw std::logic_error("ReadRoleList: not a list of a role");
  auto rs = pool.query(statement, {db::Param::i64(role_id)});
  // No row at all means no such role. A role with an empty list has to show up as a row with a
  // NULL code, which the loop skips, giving an empty vector.
  if (rs.empty()) throw NotFound("role " + std::to_string(role_id));
  std::vector<std::string> codes;
  for (const auto& row : rs.rows)
    if (!row.is_null(0)) codes.push_back(row.text(0));
  return codes;
}

std::vector<int64_t> RoleIdsOrNone(db::PgPool& pool, int64_t user_id) {
  // Best effort: the roles only describe the change in the activity entry;
  // the change itself does not depend on them.
  try {
    return GetUserRolesByUserID(pool, user_id);
  } catch (const std::exception& e) {
    logging::LogError("user roles", e.what());
    return {};
  }
}

}  // namespace korvel::users
