#pragma once
// The older user table dfusr, read only at login: by login code or by
// e-mail address, without regard to case.
#include "users/mk_user.h"

#include <optional>
#include <string_view>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

class UserRepository {
 public:
  explicit UserRepository(db::PgPool& pool) : pool_(pool) {}
  // The active older user with this code or e-mail; nullopt when none.
  // Database failures throw db::DbError (the login logs them).
  std::optional<User> GetLegacyUserForLogin(std::string_view login);

 private:
  db::PgPool& pool_;
};

}  // namespace korvel::users
