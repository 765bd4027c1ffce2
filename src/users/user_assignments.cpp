#include "users/user_assignments.h"

#include "db/pg.h"

namespace korvel::users {

void InsertUserAssignments(db::PgTx& tx, int64_t user_id, const UserWrite& u) {
  auto id = db::Param::i64(user_id);
  for (const auto& code : u.Roles) {
    tx.exec("INSERT INTO dfrole_usr (dfusr_id, dfrole_id) SELECT $1, id FROM dfrole WHERE code = $2 "
            "ON CONFLICT DO NOTHING",
            {id, db::Param::str(code)});
  }
  for (const auto& d : u.Departments) {
    tx.exec("INSERT INTO dfusr_dprt (dfusr_id, dprt_id, is_active) SELECT $1, id, true FROM mk_dprt WHERE code = $2 "
            "ON CONFLICT DO NOTHING",
            {id, db::Param::str(d.Code)});
  }
  for (const auto& p : u.Piyasalar) {
    tx.exec("INSERT INTO dfusr_piyasa (dfusr_id, piyasa_code, is_allowed) VALUES ($1, $2, true) ON CONFLICT DO NOTHING",
            {id, db::Param::str(p.Code)});
  }
  for (const auto& n : u.NebimUsers) {
    tx.exec("INSERT INTO dfusr_nebim_user (dfusr_id, mk_nebim_user_id) SELECT $1, id FROM mk_nebim_user "
            "WHERE username = $2 ON CONFLICT DO NOTHING",
            {id, db::Param::str(n.Username)});
  }
}

void DeleteUserAssignments(db::PgTx& tx, int64_t user_id) {
  auto id = db::Param::i64(user_id);
  tx.exec("DELETE FROM dfrole_usr WHERE dfusr_id = $1", {id});
  tx.exec("DELETE FROM dfusr_dprt WHERE dfusr_id = $1", {id});
  tx.exec("DELETE FROM dfusr_piyasa WHERE dfusr_id = $1", {id});
  tx.exec("DELETE FROM dfusr_nebim_user WHERE dfusr_id = $1", {id});
}

AssignmentSets ReadAssignmentSets(db::PgTx& tx, int64_t user_id) {
  auto rs = tx.exec(
      "SELECT ARRAY(SELECT r.code FROM dfrole_usr ur JOIN dfrole r ON r.id = ur.dfrole_id "
      "             WHERE ur.dfusr_id = $1 ORDER BY 1)::text, "
      "       ARRAY(SELECT d.code || ':' || ud.is_active FROM dfusr_dprt ud JOIN mk_dprt d ON d.id = ud.dprt_id "
      "             WHERE ud.dfusr_id = $1 ORDER BY 1)::text, "
      "       ARRAY(SELECT piyasa_code || ':' || is_allowed FROM dfusr_piyasa WHERE dfusr_id = $1 ORDER BY 1)::text, "
      "       ARRAY(SELECT n.username FROM dfusr_nebim_user un JOIN mk_nebim_user n ON n.id = un.mk_nebim_user_id "
      "             WHERE un.dfusr_id = $1 ORDER BY 1)::text",
      {db::Param::i64(user_id)});
  const auto& row = rs.rows.at(0);
  return {row.text(0), row.text(1), row.text(2), row.text(3)};
}

std::vector<std::string> ChangedSets(const AssignmentSets& before, const AssignmentSets& after) {
  std::vector<std::string> changed;
  if (before.roles != after.roles) changed.emplace_back("roles");
  if (before.departments != after.departments) changed.emplace_back("departments");
  if (before.piyasalar != after.piyasalar) changed.emplace_back("piyasalar");
  if (before.nebim_users != after.nebim_users) changed.emplace_back("nebim_users");
  return changed;
}

}  // namespace korvel::users
