/*
 * Writes, clears and compares the four assignment sets of a user. The writes run in the caller's
 * transaction and are not committed here, so they stand or fall with the rest of the save.
 */
#include "users/user_assignments.h"

#include "db/pg.h"
#include "sql/statements.h"

namespace korvel::users {

void InsertUserAssignments(db::PgTx& tx, int64_t user_id, const UserWrite& u) {
  auto id = db::Param::i64(user_id);
  // Only the code or user name of an entry is bound; titles and ERP user groups sent along are
  // ignored.
  for (const auto& code : u.Roles) tx.exec(sql::app::user_assign_role, {id, db::Param::str(code)});
  for (const auto& d : u.Departments) tx.exec(sql::app::user_assign_department, {id, db::Param::str(d.Code)});
  for (const auto& p : u.Piyasalar) tx.exec(sql::app::user_assign_piyasa, {id, db::Param::str(p.Code)});
  for (const auto& n : u.NebimUsers) tx.exec(sql::app::user_assign_nebim_user, {id, db::Param::str(n.Username)});
}

void DeleteUserAssignments(db::PgTx& tx, int64_t user_id) {
  auto id = db::Param::i64(user_id);
  tx.exec(sql::app::user_unassign_roles, {id});
  tx.exec(sql::app::user_unassign_departments, {id});
  tx.exec(sql::app::user_unassign_piyasalar, {id});
  tx.exec(sql::app::user_unassign_nebim_users, {id});
}

AssignmentSets ReadAssignmentSets(db::PgTx& tx, int64_t user_id) {
  auto rs = tx.exec(sql::app::user_assignment_sets, {db::Param::i64(user_id)});
  const auto& row = rs.rows.at(0);
  // The braces fill AssignmentSets by position, so the statement's columns must keep the order
  // roles, departments, piyasalar, nebim_users.
  return {row.text(0), row.text(1), row.text(2), row.text(3)};
}

// Compares whole texts, which works because both sides list their codes in the same order. If only
// roles differ the result is {"roles"}; equal sets give an empty list.
std::vector<std::string> ChangedSets(const AssignmentSets& before, const AssignmentSets& after) {
  std::vector<std::string> changed;
  if (before.roles != after.roles) changed.emplace_back("roles");
  if (before.departments != after.departments) changed.emplace_back("departments");
  if (before.piyasalar != after.piyasalar) changed.emplace_back("piyasalar");
  if (before.nebim_users != after.nebim_users) changed.emplace_back("nebim_users");
  return changed;
}

}  // namespace korvel::users
