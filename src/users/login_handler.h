#pragma once
// POST /api/auth/login: user name and password for an access token, a
// refresh cookie and the user's description. Older users (table dfusr) are
// migrated into mk_dfusr at their first successful login.
#include "deps/app_deps.h"
#include "http/message.h"
#include "users/mk_user.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::users {

void LoginHandler(const AppDeps& deps, http::Request& req, http::Response& res);

// The front-end route names the role may open (mkdf_rol_per); nullopt when
// the query failed.
std::optional<std::vector<std::string>> GetPermissionsByRoleID(db::PgPool& pool, int64_t role_id);

// The 200 answer of a successful login (also sets the refresh cookie).
void writeLoginResponse(http::Response& res, db::PgPool& pool, MkUser user);

}  // namespace korvel::users
