#pragma once
#include "auth/claims.h"
#include "users/mk_user.h"

#include <chrono>

namespace korvel::users {

// identity with the registered claims of a token issued now and valid for
// lifetime (issuer, subject, times); the identity fields stay as given.
auth::Claims IssuedNow(auth::Claims identity, std::chrono::seconds lifetime);

// The claims of a fresh access token for an application user: identity,
// role, departments and ERP user, issued now and valid for lifetime.
auth::Claims BuildClaimsFromUser(const MkUser& user, std::chrono::seconds lifetime);

}  // namespace korvel::users
