/*
 * Runs the set-based permission decision and turns its rows into PairDecision values. Both public
 * resolvers go through one helper and one statement and differ only in the with_routes flag, so a
 * change to the decision reaches pairs and routes alike. The role lookup stands apart, for callers
 * that have only a role code.
 */
#include "authz/effective_permissions.h"

#include "base/errors.h"
#include "base/log.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <fmt/ranges.h>

namespace korvel::authz {
namespace {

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
    // Columns are read by position (module, action, path, flag), so the statement's select list
    // must keep this order. The flag stays optional so that callers can tell an unreadable
    // decision from a denial.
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

int64_t RoleIDByCode(db::PgPool& pool, const std::string& role_code) {
  auto rs = pool.query(sql::app::permission_role_id_by_code, {db::Param::str(role_code)});
  // Must come before rows[0] is read, which does not exist when no role matches.
  if (rs.empty()) throw NotFound(role_code);
  return rs.rows[0].int64(0);
}

}  // namespace korvel::authz
