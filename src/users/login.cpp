#include "users/login.h"

#include "auditlog/activity_log.h"
#include "auth/password_lane.h"
#include "auth/token.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "users/claims_from_user.h"
#include "users/legacy_user_repository.h"
#include "users/mk_user_repository.h"
#include "users/password.h"
#include "users/refresh_token.h"

#include <fmt/ranges.h>

namespace korvel::users {
namespace {

using Outcome = LoginOutcome;
constexpr std::string_view kLoginFailed = "Giriş yapılamadı";

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

bool ran(auth::PasswordLane::Outcome lane) { return lane == auth::PasswordLane::Outcome::done; }

// A login refused before any hash of the user's was compared (an unknown
// name, an inactive user, no password) still makes one bcrypt comparison,
// in the lane like a real one: every refused login costs what a wrong
// password costs, so the answer's time does not tell which names exist.
Outcome refuse_at_bcrypt_cost(const AppDeps& deps, const std::function<bool()>& client_gone,
                              const std::string& password) {
  if (!ran(RunPasswordWork(deps, client_gone, [&] { CompareWithStandInHash(password); }))) return Outcome::Busy();
  return Outcome::BadCredentials();
}

// The application path: an active user whose bcrypt hash matches the
// password exactly as typed.
Outcome login_with_hash(const AppDeps& deps, const std::function<bool()>& client_gone, MkUser user,
                        const std::string& password) {
  db::PgPool& pool = *deps.pg;
  if (!user.IsActive) return refuse_at_bcrypt_cost(deps, client_gone, password);
  bool matches = false;
  std::string hash = trim(user.PasswordHash);
  if (!ran(RunPasswordWork(deps, client_gone, [&] { matches = BcryptMatches(hash, password); })))
    return Outcome::Busy();
  if (!matches) return Outcome::BadCredentials();
  // Best effort: the time of the last login is shown to administrators;
  // without it the login itself is no worse.
  try {
    MkUserRepository(pool).TouchLastLogin(user.ID);
  } catch (const std::exception& e) {
    logging::LogError("touch last login", e.what());
  }
  return CompleteLogin(pool, std::move(user), deps.settings->jwt_secret);
}

}  // namespace

LoginOutcome Login(const AppDeps& deps, const std::string& username, const std::string& password,
                   const std::function<bool()>& client_gone) {
  // With the hashing queue full this login could not start in time anyway;
  // it is refused before it costs a database look-up.
  if (deps.password_lane && deps.password_lane->saturated()) return Outcome::Busy();
  // Nobody is left to read the answer.
  if (client_gone && client_gone()) return Outcome::Busy();

  db::PgPool& pool = *deps.pg;
  MkUserRepository users(pool);
  std::optional<MkUser> mk;
  // The answer says only that the login failed; the log says why.
  try {
    mk = users.GetByUsername(username);
  } catch (const std::exception& e) {
    logging::logf("🔎 LOGIN DEBUG | mk_user_found=false err={} hash_len=0", e.what());
    logging::logf("❌ mk_dfusr lookup error: {}", e.what());
    return Outcome::Error(std::string(kLoginFailed));
  }
  if (mk) {
    logging::line("🧪 MK USER FROM DB");
    logging::logf("🧪 ID={} role_id={} role_code='{}' depts=[{}]", mk->ID, mk->RoleID, mk->RoleCode,
                  fmt::join(mk->DepartmentCodes.value_or(std::vector<std::string>{}), " "));
  }
  logging::logf("🔎 LOGIN DEBUG | mk_user_found={} err={} hash_len={}", mk.has_value(),
                mk ? "<nil>" : ErrMkUserNotFound, mk ? trim(mk->PasswordHash).size() : 0);

  if (mk && !trim(mk->PasswordHash).empty()) return login_with_hash(deps, client_gone, std::move(*mk), password);

  logging::logf("🟡 LEGACY LOGIN PATH: {}", username);
  std::optional<User> legacy;
  // Fallback: an older table that cannot be read holds no user for this
  // login, which then fails as a wrong name would.
  try {
    legacy = UserRepository(pool).GetLegacyUserForLogin(username);
  } catch (const std::exception& e) {
    logging::logf("❌ LEGACY SCAN ERROR: {}", e.what());
  }
  if (!legacy || !legacy->IsActive) return refuse_at_bcrypt_cost(deps, client_gone, password);
  logging::logf("🟡 LEGACY USER id={} upass_len={}", legacy->ID, legacy->Upass.size());

  // A login by e-mail always lands here. Once the user has a password of
  // its own in mk_dfusr, that password decides: the older one was replaced
  // (often because it was stored in plain text) and must neither open the
  // account nor overwrite the new hash.
  if (!mk || mk->ID != legacy->ID) {
    std::optional<MkUser> migrated;
    // An error outcome: whether the user has a password of its own is unknown.
    try {
      migrated = users.GetByID(legacy->ID);
    } catch (const std::exception& e) {
      logging::logf("❌ mk_dfusr lookup error: {}", e.what());
      return Outcome::Error(std::string(kLoginFailed));
    }
    if (migrated && !trim(migrated->PasswordHash).empty())
      return login_with_hash(deps, client_gone, std::move(*migrated), password);
  }

  // The older check costs one bcrypt comparison (a plain-text password
  // too), and a match is hashed anew for mk_dfusr: both in one turn of the
  // password lane.
  bool matches = false;
  std::optional<std::string> hash;
  if (!ran(RunPasswordWork(deps, client_gone, [&] {
        matches = CheckPasswordWithLegacyAtBcryptCost(&*legacy, password);
        if (matches) hash = HashPassword(password);
      })))
    return Outcome::Busy();
  if (!matches) return Outcome::BadCredentials();
  if (!hash) return Outcome::Error("Şifre üretilemedi");

  MkUser stored;
  // An error outcome with its own text and log line.
  try {
    stored = users.CreateFromLegacy(*legacy, *hash);
  } catch (const std::exception& e) {
    logging::logf("❌ CREATE_FROM_LEGACY FAILED: {}", e.what());
    return Outcome::Error("Kullanıcı migrate edilemedi");
  }
  if (!stored.IsActive) return Outcome::BadCredentials();
  stored.ForcePasswordChange = true;

  auditlog::ActivityLog entry;
  entry.ActionType = "LEGACY_USER_MIGRATED";
  entry.ActionCategory = "security";
  entry.Description = "dfusr -> mk_dfusr on login";
  entry.IsSuccess = true;
  deps.activity->Write(std::move(entry));

  return CompleteLogin(pool, std::move(stored), deps.settings->jwt_secret);
}

std::optional<std::vector<std::string>> GetPermissionsByRoleID(db::PgPool& pool, int64_t role_id) {
  // The answer's permissions are then null: the front-end asks again later.
  try {
    auto rs = pool.query(sql::app::login_role_permissions, {db::Param::i64(role_id)});
    std::vector<std::string> routes;
    for (const auto& row : rs.rows)
      if (!row.is_null(0)) routes.push_back(row.text(0));
    return routes;
  } catch (const std::exception& e) {
    logging::LogError("role permissions", e.what());
    return std::nullopt;
  }
}

LoginOutcome CompleteLogin(db::PgPool& pool, MkUser user, std::string_view jwt_secret) {
  // Best effort: a user whose role cannot be read logs in without one (a
  // just-migrated user's account row names none).
  try {
    if (user.RoleID == 0) {
      auto rs = pool.query(sql::app::login_role_of_user, {db::Param::i64(user.ID)});
      if (!rs.empty()) user.RoleID = rs.rows[0].int64(0);
    }
    if (user.RoleCode.empty() && user.RoleID > 0) {
      auto rs = pool.query(sql::app::login_role_code, {db::Param::i64(user.RoleID)});
      if (!rs.empty()) user.RoleCode = rs.rows[0].text(0);
    }
  } catch (const std::exception&) {
  }
  logging::line("🧪 LOGIN RESPONSE USER DEBUG");
  logging::logf("🧪 user.ID        = {}", user.ID);
  logging::logf("🧪 user.Username  = {}", user.Username);
  logging::logf("🧪 user.RoleID    = {}", user.RoleID);
  logging::logf("🧪 user.RoleCode  = '{}'", user.RoleCode);
  logging::logf("🧪 user.IsActive  = {}", user.IsActive);

  LoginResult result;
  result.permissions = GetPermissionsByRoleID(pool, user.RoleID);

  // An error outcome: no session without an access token.
  try {
    result.token = auth::GenerateToken(BuildClaimsFromUser(user, auth::kAccessTokenLifetime), jwt_secret);
  } catch (const std::exception& e) {
    logging::LogError("login token", e.what());
    return Outcome::Error("Token üretilemedi");
  }

  // Best effort: the session's first refresh token. Without it the session
  // simply ends with the access token, so a failure here does not fail the
  // login.
  try {
    result.refresh_cookie = IssueSessionRefreshToken(pool, user.ID);
  } catch (const std::exception& e) {
    logging::LogError("login refresh token", e.what());
  }
  result.user = std::move(user);
  return Outcome::Ok(std::move(result));
}

}  // namespace korvel::users
