#pragma once
// The administrator's way to make a change of a user's markets act at once.
#include "deps/app_deps.h"

namespace korvel::authz {

// POST /api/admin/users/{id}/piyasa-sync: drops the user's cached codes.
void AdminSyncUserPiyasaHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::authz
