#pragma once
// Reads and writes of the application users (mk_dfusr with its role,
// department and ERP-account links). Database failures throw db::DbError.
#include "users/mk_user.h"

#include <optional>
#include <string_view>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

// What a failed look-up reports (GetByUsername/GetByID return nullopt).
inline constexpr std::string_view ErrMkUserNotFound = "mk_user not found";

class MkUserRepository {
 public:
  explicit MkUserRepository(db::PgPool& pool) : pool_(pool) {}

  // The name is trimmed and compared without regard to case.
  std::optional<MkUser> GetByUsername(std::string_view username);
  std::optional<MkUser> GetByID(int64_t id);
  // Inserts the older user under its own id with the new hash and a forced
  // password change; an existing row of that id is the same person and
  // gets the new hash.
  MkUser CreateFromLegacy(const User& legacy, const std::string& password_hash);
  void TouchLastLogin(int64_t id);

 private:
  db::PgPool& pool_;
};

// The user's role ids from dfrole_usr, in database order.
std::vector<int64_t> GetUserRolesByUserID(db::PgPool& pool, int64_t user_id);

}  // namespace korvel::users
