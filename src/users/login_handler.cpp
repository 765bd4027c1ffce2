#include "users/claims_from_user.h"
#include "users/login_handler.h"

#include "deps/app_deps.h"
#include "base/log.h"
#include "auditlog/activity_log.h"
#include "auth/login_throttle.h"
#include "auth/token.h"
#include "db/pg.h"
#include "base/duration_text.h"
#include "base/url_text.h"
#include "http/reply.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/utf8.h"
#include "users/legacy_user_repository.h"
#include "users/mk_user_repository.h"
#include "users/password.h"
#include "users/refresh_token.h"

#include <fmt/ranges.h>

namespace korvel::users {
namespace {

// One message for every refusal: the answer does not tell which check failed.
constexpr std::string_view kBadCredentials = "Kullanıcı adı veya parola hatalı";

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

constexpr std::string_view kTooManyFailures = "Çok fazla başarısız giriş denemesi, lütfen daha sonra tekrar deneyin";

// The application path: an active user whose bcrypt hash matches the
// password exactly as typed.
void login_with_hash(const AppDeps& deps, const http::Request& req, http::Response& res, MkUser user,
                     const std::string& password) {
  db::PgPool& pool = *deps.pg;
  if (!user.IsActive) return http::write_error(res, 401, kBadCredentials);
  bool matches = false;
  std::string hash = trim(user.PasswordHash);
  if (RunPasswordWork(deps, req, [&] { matches = BcryptMatches(hash, password); }) !=
      auth::PasswordLane::Outcome::done)
    return WritePasswordLaneBusy(res);
  if (!matches) return http::write_error(res, 401, kBadCredentials);
  try {
    MkUserRepository(pool).TouchLastLogin(user.ID);
  } catch (const std::exception& e) {
    logging::LogError("touch last login", e.what());
  }
  writeLoginResponse(res, pool, std::move(user));
}

void login(const AppDeps& deps, const http::Request& req, http::Response& res, const std::string& username,
           const std::string& password) {
  db::PgPool& pool = *deps.pg;
  MkUserRepository users(pool);
  std::optional<MkUser> mk;
  try {
    mk = users.GetByUsername(username);
  } catch (const std::exception& e) {
    logging::logf("🔎 LOGIN DEBUG | mk_user_found=false err={} hash_len=0", e.what());
    logging::logf("❌ mk_dfusr lookup error: {}", e.what());
    return http::write_error(res, 500, "Giriş yapılamadı");
  }
  if (mk) {
    logging::line("🧪 MK USER FROM DB");
    logging::logf("🧪 ID={} role_id={} role_code='{}' depts=[{}]", mk->ID, mk->RoleID, mk->RoleCode,
                  fmt::join(mk->DepartmentCodes.value_or(std::vector<std::string>{}), " "));
  }
  logging::logf("🔎 LOGIN DEBUG | mk_user_found={} err={} hash_len={}", mk.has_value(),
                mk ? "<nil>" : ErrMkUserNotFound, mk ? trim(mk->PasswordHash).size() : 0);

  if (mk && !trim(mk->PasswordHash).empty()) return login_with_hash(deps, req, res, std::move(*mk), password);

  logging::logf("🟡 LEGACY LOGIN PATH: {}", username);
  std::optional<User> legacy;
  try {
    legacy = UserRepository(pool).GetLegacyUserForLogin(username);
  } catch (const std::exception&) {
    // logged by the repository
  }
  if (!legacy || !legacy->IsActive) return http::write_error(res, 401, kBadCredentials);
  logging::logf("🟡 LEGACY USER id={} upass_len={}", legacy->ID, legacy->Upass.size());

  // A login by e-mail always lands here. Once the user has a password of
  // its own in mk_dfusr, that password decides: the older one was replaced
  // (often because it was stored in plain text) and must neither open the
  // account nor overwrite the new hash.
  if (!mk || mk->ID != legacy->ID) {
    std::optional<MkUser> migrated;
    try {
      migrated = users.GetByID(legacy->ID);
    } catch (const std::exception& e) {
      logging::logf("❌ mk_dfusr lookup error: {}", e.what());
      return http::write_error(res, 500, "Giriş yapılamadı");
    }
    if (migrated && !trim(migrated->PasswordHash).empty())
      return login_with_hash(deps, req, res, std::move(*migrated), password);
  }

  // The older check may itself run bcrypt, and a match is hashed anew for
  // mk_dfusr: both in one turn of the password lane.
  bool matches = false;
  std::optional<std::string> hash;
  if (RunPasswordWork(deps, req, [&] {
        matches = CheckPasswordWithLegacy(&*legacy, password);
        if (matches) hash = HashPassword(password);
      }) != auth::PasswordLane::Outcome::done)
    return WritePasswordLaneBusy(res);
  if (!matches) return http::write_error(res, 401, kBadCredentials);
  if (!hash) return http::write_error(res, 500, "Şifre üretilemedi");

  MkUser stored;
  try {
    stored = users.CreateFromLegacy(*legacy, *hash);
  } catch (const std::exception& e) {
    logging::logf("❌ CREATE_FROM_LEGACY FAILED: {}", e.what());
    return http::write_error(res, 500, "Kullanıcı migrate edilemedi");
  }
  if (!stored.IsActive) return http::write_error(res, 401, kBadCredentials);
  stored.ForcePasswordChange = true;

  auditlog::ActivityLog entry;
  entry.ActionType = "LEGACY_USER_MIGRATED";
  entry.ActionCategory = "security";
  entry.Description = "dfusr -> mk_dfusr on login";
  entry.IsSuccess = true;
  auditlog::Write(std::move(entry));

  writeLoginResponse(res, pool, std::move(stored));
}

}  // namespace

std::optional<std::vector<std::string>> GetPermissionsByRoleID(db::PgPool& pool, int64_t role_id) {
  try {
    auto rs = pool.query("SELECT route FROM mkdf_rol_per WHERE role_id = $1 AND can_access = true",
                         {db::Param::i64(role_id)});
    std::vector<std::string> routes;
    for (const auto& row : rs.rows)
      if (!row.is_null(0)) routes.push_back(row.text(0));
    return routes;
  } catch (const std::exception& e) {
    logging::LogError("role permissions", e.what());
    return std::nullopt;
  }
}

void writeLoginResponse(http::Response& res, db::PgPool& pool, MkUser user) {
  if (user.RoleID == 0) {
    try {
      auto rs = pool.query("SELECT dfrole_id FROM dfrole_usr WHERE dfusr_id = $1 LIMIT 1", {db::Param::i64(user.ID)});
      if (!rs.empty()) user.RoleID = rs.rows[0].int64(0);
    } catch (const std::exception&) {
      user.RoleID = 0;
    }
  }
  if (user.RoleCode.empty() && user.RoleID > 0) {
    try {
      auto rs = pool.query("SELECT code FROM dfrole WHERE id = $1", {db::Param::i64(user.RoleID)});
      if (!rs.empty()) user.RoleCode = rs.rows[0].text(0);
    } catch (const std::exception&) {
    }
  }
  logging::line("🧪 LOGIN RESPONSE USER DEBUG");
  logging::logf("🧪 user.ID        = {}", user.ID);
  logging::logf("🧪 user.Username  = {}", user.Username);
  logging::logf("🧪 user.RoleID    = {}", user.RoleID);
  logging::logf("🧪 user.RoleCode  = '{}'", user.RoleCode);
  logging::logf("🧪 user.IsActive  = {}", user.IsActive);

  auto permissions = GetPermissionsByRoleID(pool, user.RoleID);

  std::string token;
  try {
    token = auth::GenerateToken(BuildClaimsFromUser(user, auth::kAccessTokenLifetime));
  } catch (const std::exception& e) {
    logging::LogError("login token", e.what());
    return http::write_error(res, 500, "Token üretilemedi");
  }

  // The session's first refresh token. Without it the session simply ends
  // with the access token, so a failure here does not fail the login.
  try {
    IssueSessionRefreshToken(res, pool, user.ID);
  } catch (const std::exception& e) {
    logging::LogError("login refresh token", e.what());
  }

  json::Writer w;
  w.begin_object();
  w.key("permissions").strings(permissions);
  w.key("token").string(token);
  w.key("user").begin_object();
  w.key("email").string(user.Email);
  w.key("force_password_change").boolean(user.ForcePasswordChange);
  w.key("id").integer(user.ID);
  w.key("is_active").boolean(user.IsActive);
  w.key("role_code").string(user.RoleCode);
  w.key("role_id").integer(user.RoleID);
  w.key("username").string(user.Username);
  w.key("v3_usergroup").string(user.V3UserGroup);
  w.key("v3_username").string(user.V3Username);
  w.end_object();
  w.end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void LoginHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));

  std::string username, password;
  try {
    boost::json::object body = json::decode_object(req.body);
    json::read(body, "username", username);
    json::read(body, "password", password);
  } catch (const json::DecodeError&) {
    return http::write_error(res, 400, "Geçersiz JSON");
  }
  username = trim(username);
  if (username.empty() || password.empty()) return http::write_error(res, 401, kBadCredentials);

  std::string address = text::host_of(req.remote_addr);
  auth::LoginThrottle* throttle = deps.login_throttle.get();
  if (throttle && throttle->blocked(address, username)) {
    res.headers.set("Retry-After", std::to_string(throttle->options().window.count()));
    return http::write_error(res, 429, kTooManyFailures);
  }
  // With the hashing queue full this login could not start in time anyway;
  // it is refused before it costs a database look-up.
  if (deps.password_lane && deps.password_lane->saturated()) return WritePasswordLaneBusy(res);
  // Nobody is left to read the answer.
  if (req.client_gone()) return WritePasswordLaneBusy(res);

  login(deps, req, res, username, password);

  if (!throttle) return;
  if (res.status == 401) throttle->record_failure(address, username);
  else if (res.effective_status() == 200) throttle->record_success(address, username);
}

}  // namespace korvel::users
