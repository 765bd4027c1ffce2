#pragma once
// The caller as an older-style user record, for handlers that stamp who
// changed ERP data.
#include "auth/claims.h"
#include "users/mk_user.h"

#include <optional>

namespace korvel::users {

// nullptr gives nullopt. The ERP user name is trimmed; the ERP user group
// is read as a decimal number (0 when empty or not a number).
std::optional<User> UserFromClaims(const auth::Claims* claims);

}  // namespace korvel::users
