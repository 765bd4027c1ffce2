#pragma once
// Selection lists of the permission screens: users, roles, departments and
// modules (their routes: permission_lookup_handlers.h).
#include "db/result.h"

#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::authz {

struct IdTitle {
  std::string ID, Title;
};

// {id, title} options; rows with a NULL (such as a user without a full
// name) are left out. Throw db::DbError when the read fails.
std::vector<IdTitle> UsersForPermissionSelect(db::PgPool& pool);
std::vector<IdTitle> RolesForPermissionSelect(db::PgPool& pool);
std::vector<IdTitle> DepartmentsForPermissionSelect(db::PgPool& pool);

struct ModuleOption {
  std::string Value, Label;
};

// The modules in their registration order: the query (throws db::DbError),
// and its rows (throws db::DbError for a row with a NULL).
db::ResultSet QueryModules(db::PgPool& pool);
std::vector<ModuleOption> ReadModuleOptions(const db::ResultSet& rs);

}  // namespace korvel::authz
