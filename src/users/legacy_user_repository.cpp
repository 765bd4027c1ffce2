/*
 * Looks up one login in the older user table: the trimmed login is the query's only parameter, and
 * the first row, if there is one, is copied into a User by column position.
 */
#include "users/legacy_user_repository.h"

#include "base/log.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "base/utf8.h"

namespace korvel::users {

std::optional<User> UserRepository::GetLegacyUserForLogin(std::string_view login) {
  logging::logf("🟡 LEGACY LOGIN QUERY HIT: {}", login);
  std::string trimmed(text::trim_space(login));
  auto rs = pool_.query(sql::app::login_legacy_user, {db::Param::str(trimmed)});
  if (rs.empty()) {
    logging::line("❌ LEGACY SCAN ERROR: sql: no rows in result set");
    return std::nullopt;
  }
  const auto& row = rs.rows[0];
  User u;
  // The indexes follow the column order of login_legacy_user, so a change to that statement's
  // columns must be matched here.
  u.ID = row.int64(0);
  u.Username = row.text(1);
  u.Upass = row.text(2);
  u.IsActive = row.boolean(3);
  u.Email = row.text(4);
  u.RoleID = row.int64(5);
  u.RoleCode = row.text(6);
  u.ForcePasswordChange = row.boolean(7);
  // Only the length: the stored text may be a plain-text password.
  logging::logf("🧪 LEGACY USER FOUND id={} upass_len={}", u.ID, u.Upass.size());
  return u;
}

}  // namespace korvel::users
