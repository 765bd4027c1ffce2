/*
 * Works out what a user may do, in two ways. For the caller, a single statement returns the
 * finished decisions, per pair or per route. For another user, the current role and departments
 * are read first, and each pair is then walked through the permission chain so that the deciding
 * level can be reported too.
 */
#include "authz/effective_permissions.h"

#include "auth/claims.h"
#include "authz/user_state.h"
#include "base/errors.h"
#include "base/log.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <fmt/ranges.h>

#include <memory>

namespace korvel::authz {
namespace {

// Log form of a list: the codes A and B give "[A B]", an empty list gives "[]".
std::string list_text(const std::vector<std::string>& items) { return fmt::format("[{}]", fmt::join(items, " ")); }

// with_routes: one decision per route rather than per pair.
std::vector<PairDecision> resolve(db::PgPool& pool, bool with_routes, int64_t user_id, int64_t role_id,
                                  const std::vector<std::string>& departments) {
  auto rs = pool.query(sql::app::permission_effective_decisions,
                       {db::Param::i64(user_id), db::Param::i64(role_id), db::Param::text_array(departments),
                        db::Param::boolean(with_routes)});
  std::vector<PairDecision> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    // The last column may be null and is kept that way, leaving it to the handlers to skip such
    // entries.
    out.push_back({row.text(0), row.text(1), row.text(2), row.opt_bool(3)});
  }
  logging::logf("🔐 PERM SET user={} role={} dept={} pairs={}", user_id, role_id, list_text(departments), out.size());
  return out;
}

}  // namespace

std::vector<PairDecision> ResolveEffectivePairs(db::PgPool& pool, int64_t user_id, int64_t role_id,
                                                const std::vector<std::string>& department_codes) {
  return resolve(pool, false, user_id, role_id, department_codes);
}

std::vector<PairDecision> ResolveRouteAccess(db::PgPool& pool, int64_t user_id, int64_t role_id,
                                             const std::vector<std::string>& department_codes) {
  return resolve(pool, true, user_id, role_id, department_codes);
}

std::vector<LevelledDecision> ResolveUserEffectivePermissions(db::PgPool& pool, int64_t user_id) {
  auto standing = ReadUserStanding(pool, user_id);
  if (!standing) throw NotFound("user " + std::to_string(user_id));
  // There is no token for this user, so the claims start with the id alone; the role and
  // departments used below come from the standing just read.
  auto session = std::make_shared<auth::Claims>();
  session->ID = user_id;
  auto claims = CurrentClaims(session, *standing);
  const auto departments = claims->DepartmentCodes.value_or(std::vector<std::string>{});
  logging::logf("🧪 USER EFFECTIVE PERM | user={} role={} depts={}", user_id, claims->RoleID, list_text(departments));

  PermissionRepository repo(pool);
  std::vector<LevelledDecision> out;
  // This read is outside the try, so its failure reaches the caller, whereas a failing pair costs
  // only itself: with 40 pairs and one unreadable flag, 39 are returned.
  for (const auto& pair : repo.ReadPairsWithChain(user_id, claims->RoleID, departments)) {
    try {
      auto d = repo.DecidePermissionChain(pair, user_id, claims->RoleID, departments);
      out.push_back({pair.Module, pair.Action, d.Allowed, d.Level});
    } catch (const std::exception&) {
      // An unreadable flag: the walk has logged which level failed; the
      // guard would refuse the pair, this view leaves it out.
    }
  }
  return out;
}

int64_t RoleIDByCode(db::PgPool& pool, const std::string& role_code) {
  auto rs = pool.query(sql::app::permission_role_id_by_code, {db::Param::str(role_code)});
  // An unknown code throws instead of returning an id such as 0 that could be mistaken for a role.
  if (rs.empty()) throw NotFound(role_code);
  return rs.rows[0].int64(0);
}

}  // namespace korvel::authz
