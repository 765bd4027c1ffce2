#include "users/user_admin.h"

#include "authz/admin_role.h"
#include "base/errors.h"
#include "base/log.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "users/user_assignments.h"

#include <fmt/ranges.h>

namespace korvel::users {
namespace {

// Best effort: one list of the detail; a failure leaves it empty and the
// rest of the detail is still shown.
template <typename Fill>
void detail_list(const char* label, Fill&& fill) {
  // The query runs inside fill, so its exception is caught here too and the lists after it are
  // still read.
  try {
    fill();
  } catch (const std::exception& e) {
    logging::outf("{} {}", label, e.what());
  }
}

}  // namespace

std::vector<UserListRow> ListUsers(db::PgPool& pool, const std::string& search) {
  db::ResultSet rs = search.empty() ? pool.query(sql::app::user_list)
                                    : pool.query(sql::app::user_list_search, {db::Param::str(search)});
  std::vector<UserListRow> rows;
  for (const auto& row : rs.rows) {
    UserListRow r;
    // Fallback: a row that cannot be read is left out; the others are listed.
    try {
      // Column 1 fills Code. The throw goes to the catch below, so a row without a username is
      // skipped like an unreadable one.
      if (row.is_null(1)) throw db::DbError("username is NULL");
      r.ID = row.int64(0);
      r.Code = row.text(1);
      r.IsActive = row.boolean(2);
      r.NebimUsername = row.opt_text(3);
      r.UserGroupCode = row.opt_text(4);
      r.RoleNames = row.text(5);
      r.DepartmentNames = row.text(6);
      r.PiyasaNames = row.text(7);
    } catch (const std::exception& e) {
      logging::logf("⚠️ Satır atlandı (SCAN hatası): {}", e.what());
      continue;
    }
    // Reached only when all columns were read, so a half-filled row does not enter the list.
    rows.push_back(std::move(r));
  }
  return rows;
}

UserDetail GetUserDetail(db::PgPool& pool, int64_t id) {
  auto uid = db::Param::i64(id);
  UserDetail u;
  auto rs = pool.query(sql::app::user_detail_header, {uid});
  // The header alone decides whether the user exists. Its failures go to the caller, unlike those
  // of the lists below.
  if (rs.empty()) throw NotFound("no rows in result set");
  const auto& row = rs.rows[0];
  u.ID = row.int64(0);
  u.Code = row.text(1);
  u.IsActive = row.boolean(2);
  u.FullName = row.text(3);
  u.Email = row.text(4);
  u.Mobile = row.text(5);
  u.Address = row.text(6);
  u.HasPassword = row.boolean(7);

  detail_list("⚠️ [UserDetail] ROLE QUERY:", [&] {
    for (const auto& r : pool.query(sql::app::user_detail_roles, {uid}).rows)
      if (!r.is_null(0)) u.Roles.push_back(r.text(0));
  });
  // An entry here is a pair and needs both columns; a row with a NULL in either is passed over.
  detail_list("⚠️ [UserDetail] DEPT QUERY:", [&] {
    for (const auto& r : pool.query(sql::app::user_detail_departments, {uid}).rows)
      if (!r.is_null(0) && !r.is_null(1)) u.Departments.push_back({r.text(0), r.text(1)});
  });
  detail_list("⚠️ [UserDetail] PIYASA QUERY:", [&] {
    for (const auto& r : pool.query(sql::app::user_detail_piyasalar, {uid}).rows)
      if (!r.is_null(0) && !r.is_null(1)) u.Piyasalar.push_back({r.text(0), r.text(1)});
  });
  detail_list("⚠️ [UserDetail] NEBIM QUERY:", [&] {
    for (const auto& r : pool.query(sql::app::user_detail_nebim_users, {uid}).rows)
      if (!r.is_null(0) && !r.is_null(1)) u.NebimUsers.push_back({r.text(0), r.text(1)});
  });
  return u;
}

bool UpdateUserHeader(db::PgTx& tx, int64_t id, const UserWrite& u) {
  auto rs = tx.exec(sql::app::user_update_header,
                    {db::Param::i64(id), db::Param::str(u.Code), db::Param::boolean(u.IsActive),
                     db::Param::str(u.FullName), db::Param::str(u.Email), db::Param::str(u.Mobile),
                     db::Param::str(u.Address)});
  // A save for a user that does not exist would only leave assignments
  // nobody holds.
  if (rs.empty()) return false;
  // A deactivated user's sessions end with the save. The refresh route
  // refuses an inactive user anyway, but the tokens would come back to
  // life with a later reactivation.
  if (!u.IsActive) tx.exec(sql::app::refresh_token_revoke_all, {db::Param::i64(id)});
  return true;
}

void ReplaceUserSets(db::PgTx& tx, int64_t id, const UserWrite& u, bool caller_is_admin) {
  // The sets are replaced whole, so a save that leaves out the administrator role would take it
  // away. If a caller who is no administrator saves a holder with no roles, the second check finds
  // nothing but the first one refuses. Both must run before the delete, after which the user would
  // no longer hold the role.
  if (!caller_is_admin && (authz::UserHoldsAdminRole(tx, id) || authz::CodesNameAdminRole(tx, u.Roles))) {
    logging::logf("⛔ USER SAVE id={}: only an administrator may change the administrator role", id);
    throw Forbidden("only an administrator may change the administrator role");
  }
  auto before = ReadAssignmentSets(tx, id);
  DeleteUserAssignments(tx, id);
  InsertUserAssignments(tx, id, u);
  // The second read is in the same transaction and sees the new rows before the commit, so the
  // comparison is between stored sets, not with the request.
  auto changed = ChangedSets(before, ReadAssignmentSets(tx, id));
  tx.commit();
  // Logged after the commit, so the line reports only a save that took effect.
  logging::outf("✅ USER SAVE id={} changed=[{}]", id, fmt::join(changed, " "));
}

void CheckRolesMayBeGiven(db::PgTx& tx, const UserWrite& u, bool caller_is_admin) {
  // Only the requested codes are checked, as a new user holds no role yet. InsertUser and
  // AssignNewUser do not repeat the check, so this must be called first.
  if (!caller_is_admin && authz::CodesNameAdminRole(tx, u.Roles)) {
    logging::logf("⛔ USER CREATE: only an administrator may give the administrator role");
    throw Forbidden("only an administrator may give the administrator role");
  }
}

int64_t InsertUser(db::PgTx& tx, const UserWrite& u) {
  // No password yet: the user sets one through the reset mail and must
  // change it at the first login.
  auto rs = tx.exec(sql::app::user_insert,
                    {db::Param::str(u.Code), db::Param::boolean(u.IsActive), db::Param::str(u.FullName),
                     db::Param::str(u.Email), db::Param::str(u.Mobile), db::Param::str(u.Address)});
  // at() throws when the insert returned no row, instead of reading past the end.
  return rs.rows.at(0).int64(0);
}

void AssignNewUser(db::PgTx& tx, int64_t id, const UserWrite& u) {
  InsertUserAssignments(tx, id, u);
  // This commit also covers the row from InsertUser, so the user and its sets become visible
  // together.
  tx.commit();
}

}  // namespace korvel::users
