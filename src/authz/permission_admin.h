#pragma once
// The permission screens' reads and saves of role grants (level 3) and user
// overrides (level 1). Every save that changes a flag leaves one activity
// entry with the state before and the list of changes.
#include "authz/permission_repository.h"
#include "deps/app_deps.h"

#include <string_view>
#include <vector>

namespace korvel::authz {

// Request bodies: arrays of records (null reads as none). Throw
// json::DecodeError on malformed JSON or a value of the wrong type.
std::vector<PermissionMatrixRow> DecodePermissionMatrixRows(std::string_view body);
std::vector<UserPermissionRequest> DecodeUserPermissionRequests(std::string_view body);

// GET and POST /api/roles/{id}/permissions
void GetRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res);
void SaveRolePermissionMatrix(const AppDeps& deps, http::Request& req, http::Response& res);
// GET and POST /api/users/{id}/permissions
void GetUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void SaveUserPermissionsHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::authz
