/*
 * Reads a user's account row and brings the claims of an access token in line with it.
 * ReadUserStanding decodes one row, two of its columns being JSON text, and UserStandingCache::Get
 * puts the timed cache in front of that read. CurrentClaims then compares the result with the
 * token, without touching database or cache. It does not look at Active, which is left to its
 * caller.
 */
#include "authz/user_state.h"

#include "base/json_reader.h"
#include "db/pg.h"
#include "sql/statements.h"

#include <algorithm>

namespace korvel::authz {
namespace {

std::vector<std::string> ReadDepartments(const std::string& text) {
  std::vector<std::string> codes;
  const auto doc = json::parse(text);
  for (const auto& v : doc.as_array()) codes.emplace_back(v.as_string());
  return codes;
}

// Each element is an id and code pair such as [3,"x"]; a shorter pair makes at() throw, which
// ReadUserStanding turns into a DbError.
std::vector<HeldRole> ReadRoles(const std::string& text) {
  std::vector<HeldRole> roles;
  const auto doc = json::parse(text);
  for (const auto& v : doc.as_array()) {
    const auto& pair = v.as_array();
    roles.push_back(HeldRole{pair.at(0).to_number<int64_t>(), std::string(pair.at(1).as_string())});
  }
  return roles;
}

}  // namespace

std::optional<UserStanding> ReadUserStanding(db::PgPool& pool, int64_t user_id) {
  auto rs = pool.query(sql::app::authz_user_state, {db::Param::i64(user_id)});
  if (rs.empty()) return std::nullopt;
  const auto& row = rs.rows[0];
  UserStanding s;
  s.Active = row.boolean(0);
  s.ForcePasswordChange = row.boolean(1);
  // The texts are the statement's own JSON; anything else is a read error.
  try {
    s.Departments = ReadDepartments(row.text(2));
    s.Roles = ReadRoles(row.text(3));
  } catch (const std::exception& e) {
    throw db::DbError(std::string("user standing: ") + e.what());
  }
  return s;
}

std::shared_ptr<const auth::Claims> CurrentClaims(const std::shared_ptr<const auth::Claims>& token,
                                                  const UserStanding& standing) {
  auto held = std::find_if(standing.Roles.begin(), standing.Roles.end(),
                           [&](const HeldRole& r) { return r.ID == token->RoleID; });
  // If the token says role 5 and the user now holds 2 and 7, role 2 is taken. With no roles,
  // begin() equals end() and the result is id 0 with an empty code.
  if (held == standing.Roles.end()) held = standing.Roles.begin();
  const int64_t role_id = held == standing.Roles.end() ? 0 : held->ID;
  const std::string role_code = held == standing.Roles.end() ? "" : held->Code;
  if (role_id == token->RoleID && role_code == token->RoleCode && token->DepartmentCodes == standing.Departments &&
      token->ForcePasswordChange == standing.ForcePasswordChange)
    return token;
  auto c = std::make_shared<auth::Claims>(*token);
  c->RoleID = role_id;
  c->RoleCode = role_code;
  c->DepartmentCodes = standing.Departments;
  c->ForcePasswordChange = standing.ForcePasswordChange;
  return c;
}

std::optional<UserStanding> UserStandingCache::Get(db::PgPool& pool, int64_t user_id) {
  // The cached value is itself an optional, so a stored nullopt (no such user) is found as a hit
  // and not read again.
  return FindOrRead(user_id, [&] { return ReadUserStanding(pool, user_id); });
}

std::shared_ptr<UserStandingCache> NewUserStandingCache() { return std::make_shared<UserStandingCache>(); }

}  // namespace korvel::authz
