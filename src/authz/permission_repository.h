#pragma once
// The permission chain and the permission tables it reads. A decision walks
// the user's override, the role's grants within the user's departments and
// the role's own grants; the first level with a row for the pair decides.
// Nothing is cached: a changed grant acts on the very next request.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::db {
class PgPool;
}
namespace korvel::json {
class Writer;
}

namespace korvel::authz {

// One permission as the administration screens show it.
struct PermissionMatrixRow {
  int64_t RoleID = 0;        // "role_id", left out when 0
  std::string RoleCode;      // "role_code", left out when empty
  int64_t UserID = 0;        // "user_id", left out when 0
  std::string Module;        // "module"
  std::string ModuleCode;    // "module_code" (not filled by these reads)
  std::string Action;        // "action"
  bool Allowed = false;      // "allowed"
  std::string Source;        // "source": "role" or "user"
};

void WritePermissionMatrixRow(json::Writer& w, const PermissionMatrixRow& row);

// One override of a save request.
struct UserPermissionRequest {
  std::string Module;  // "module"
  std::string Action;  // "action"
  bool Allowed = false;  // "allowed"
};

// A registered route's permission pair. Levels holds what each level of
// the chain (user override, role within departments, role) has for the
// pair when it was read together with the route row: no row (nullopt) or
// the row's allowed flag (a NULL cell when it is NULL).
struct RoutePermission {
  std::string Module;
  std::string Action;
  std::optional<std::array<std::optional<std::optional<std::string>>, 3>> Levels;
};

// Which level of the chain decided a pair: the user's override, a grant of
// the role within one of the user's departments, the role's own grant, or
// none of them (refused by default).
enum class DecidingLevel { user, role_department, role, none };

// "user", "role_department", "role" or "none".
const char* DecidingLevelName(DecidingLevel level);

struct ChainDecision {
  bool Allowed = false;
  DecidingLevel Level = DecidingLevel::none;
};

// Holds only the pool; cheap to build per request. Database failures are
// thrown as db::DbError.
class PermissionRepository {
 public:
  explicit PermissionRepository(db::PgPool& pool) : DB(pool) {}

  // Throws on a database failure; the caller treats that as "not allowed".
  bool ResolvePermissionChain(int64_t user_id, int64_t role_id, const std::vector<std::string>& department_codes,
                              const std::string& module, const std::string& action);
  // The same decision for a route read by ReadRouteWithChain: the levels
  // read with the route row decide, with the same log lines; without them
  // the levels are read one by one.
  bool ResolvePermissionChain(const RoutePermission& route, int64_t user_id, int64_t role_id,
                              const std::vector<std::string>& department_codes);
  // The walk itself, which every decision above goes through, telling also
  // which level decided. Throws when a level cannot be read (a NULL flag
  // included).
  ChainDecision DecidePermissionChain(const RoutePermission& route, int64_t user_id, int64_t role_id,
                                      const std::vector<std::string>& department_codes);
  // The route table row of (path template, method) and everything the chain
  // needs for its pair, in one statement, so a protected request pays one
  // round trip before its handler. nullopt when the route is not
  // registered; throws, logging nothing, when the statement fails.
  std::optional<RoutePermission> ReadRouteWithChain(const std::string& path_template, const std::string& method,
                                                    int64_t user_id, int64_t role_id,
                                                    const std::vector<std::string>& department_codes);
  // Every registered (module, action) pair with its levels for the user,
  // read as ReadRouteWithChain reads them for one route, in one statement;
  // ordered by module and action.
  std::vector<RoutePermission> ReadPairsWithChain(int64_t user_id, int64_t role_id,
                                                  const std::vector<std::string>& department_codes);
  // The route table row alone (Levels empty); nullopt when not registered.
  std::optional<RoutePermission> ReadRoute(const std::string& path_template, const std::string& method);
  std::optional<bool> HasUserOverride(int64_t user_id, const std::string& module, const std::string& action);
  std::vector<PermissionMatrixRow> GetPermissionMatrixForRoles(const std::vector<int64_t>& role_ids);
  std::vector<PermissionMatrixRow> GetUserOverridesByUserID(int64_t user_id);
  // Replaces the user's whole set of overrides in one transaction; entries
  // with a blank module are skipped.
  void SaveUserOverrides(int64_t user_id, const std::vector<UserPermissionRequest>& entries);

  db::PgPool& DB;
};

}  // namespace korvel::authz
