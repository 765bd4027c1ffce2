#pragma once
// An account in the application database for tests that build their own
// access tokens: the route guard decides with the account as it stands,
// so the user a token names must exist, be active and hold the role and
// departments the test means. Roles and departments that do not exist yet
// are created (a role keeps the code it was first created with).
#include "db/pg.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testing {

struct SeatedUser {
  int64_t id = 0;
  int64_t role_id = 0;  // 0: no role
  std::string role_code;  // empty: "idt_role_<id>"
  std::vector<std::string> departments;
  bool active = true;
  bool force_password_change = false;
};

inline void SeatUser(db::PgPool& pool, const SeatedUser& u) {
  auto id = db::Param::i64(u.id);
  std::string name = "idt_seat_" + std::to_string(u.id);
  // Ids below 1000000 are migrated older users and need their older row.
  if (u.id < 1000000)
    pool.query("INSERT INTO dfusr (id, code) VALUES ($1, $2) ON CONFLICT (id) DO NOTHING", {id, db::Param::str(name)});
  pool.query(
      "INSERT INTO mk_dfusr (id, username, is_active, force_password_change) VALUES ($1, $2, $3, $4) "
      "ON CONFLICT (id) DO UPDATE SET is_active = EXCLUDED.is_active, "
      "force_password_change = EXCLUDED.force_password_change",
      {id, db::Param::str(name), db::Param::boolean(u.active), db::Param::boolean(u.force_password_change)});
  pool.query("DELETE FROM dfrole_usr WHERE dfusr_id = $1", {id});
  if (u.role_id > 0) {
    std::string code = u.role_code.empty() ? "idt_role_" + std::to_string(u.role_id) : u.role_code;
    pool.query("INSERT INTO dfrole (id, code, title) VALUES ($1, $2, 'IDT') ON CONFLICT (id) DO NOTHING",
               {db::Param::i64(u.role_id), db::Param::str(code)});
    pool.query("INSERT INTO dfrole_usr (dfusr_id, dfrole_id) VALUES ($1, $2)", {id, db::Param::i64(u.role_id)});
  }
  pool.query("DELETE FROM dfusr_dprt WHERE dfusr_id = $1", {id});
  for (const auto& code : u.departments) {
    pool.query("INSERT INTO mk_dprt (code, title) VALUES ($1, $1) ON CONFLICT (code) DO NOTHING",
               {db::Param::str(code)});
    pool.query("INSERT INTO dfusr_dprt (dfusr_id, dprt_id) SELECT $1, id FROM mk_dprt WHERE code = $2",
               {id, db::Param::str(code)});
  }
}

inline bool UserHolds(db::PgPool& pool, int64_t user_id, int64_t role_id) {
  return !pool.query("SELECT 1 FROM dfrole_usr WHERE dfusr_id = $1 AND dfrole_id = $2",
                     {db::Param::i64(user_id), db::Param::i64(role_id)})
              .empty();
}

// Removes what SeatUser made for the user, and the roles and departments
// it created that nobody holds any more.
inline void UnseatUser(db::PgPool& pool, int64_t user_id) {
  auto id = db::Param::i64(user_id);
  pool.query("DELETE FROM dfusr_dprt WHERE dfusr_id = $1", {id});
  pool.query("DELETE FROM dfrole_usr WHERE dfusr_id = $1", {id});
  pool.query("DELETE FROM mk_dfusr WHERE id = $1 AND username LIKE 'idt_seat_%'", {id});
  pool.query("DELETE FROM dfusr WHERE id = $1 AND code LIKE 'idt_seat_%'", {id});
  pool.query("DELETE FROM dfrole r WHERE r.code LIKE 'idt_role_%' AND r.title = 'IDT' "
             "AND NOT EXISTS (SELECT 1 FROM dfrole_usr u WHERE u.dfrole_id = r.id)");
  pool.query("DELETE FROM mk_dprt d WHERE d.title = d.code AND d.code LIKE 'IDT%' "
             "AND NOT EXISTS (SELECT 1 FROM dfusr_dprt u WHERE u.dprt_id = d.id)");
}

}  // namespace korvel::testing
