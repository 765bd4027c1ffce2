#include "users/legacy_user_repository.h"

#include "base/log.h"
#include "db/pg.h"
#include "base/utf8.h"

namespace korvel::users {

std::optional<User> UserRepository::GetLegacyUserForLogin(std::string_view login) {
  logging::logf("🟡 LEGACY LOGIN QUERY HIT: {}", login);
  std::string trimmed(text::trim_space(login));
  try {
    auto rs = pool_.query(
        "SELECT u.id, u.code, COALESCE(u.upass,''), u.is_active, COALESCE(u.email,''), COALESCE(u.dfrole_id,0), "
        "COALESCE(dr.code,''), COALESCE(u.force_password_change,false) "
        "FROM dfusr u LEFT JOIN dfrole dr ON dr.id = u.dfrole_id "
        "WHERE u.is_active = true AND (LOWER(u.code) = LOWER($1) OR LOWER(u.email) = LOWER($1)) LIMIT 1",
        {db::Param::str(trimmed)});
    if (rs.empty()) {
      logging::line("❌ LEGACY SCAN ERROR: sql: no rows in result set");
      return std::nullopt;
    }
    const auto& row = rs.rows[0];
    User u;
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
  } catch (const std::exception& e) {
    logging::logf("❌ LEGACY SCAN ERROR: {}", e.what());
    throw;
  }
}

}  // namespace korvel::users
