#include "users/password_handlers.h"

#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "base/env_files.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "http/params.h"
#include "http/reply.h"
#include "users/password.h"
#include "users/refresh_token.h"

namespace korvel::users {
namespace {

struct Target {
  bool exists = false;
  bool is_admin = false;
};

// Whether the user exists and holds the administrator role (by any of its
// roles, the same test as Claims' IsAdmin).
Target read_target(db::PgPool& pool, int64_t id) {
  auto rs = pool.query(
      "SELECT EXISTS (SELECT 1 FROM dfrole_usr ru JOIN dfrole r ON r.id = ru.dfrole_id "
      "WHERE ru.dfusr_id = u.id AND lower(btrim(r.code)) = 'admin') FROM mk_dfusr u WHERE u.id = $1",
      {db::Param::i64(id)});
  if (rs.empty()) return {};
  return {true, rs.rows[0].boolean(0)};
}

}  // namespace

void AdminResetPasswordHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) return http::write_error(res, 401, "unauthorized");
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) return http::write_error(res, 400, "invalid user id");

  // An empty body asks for the configured temporary password; a body that
  // is not JSON is a mistake, not a request for the default.
  std::string password;
  if (!text::trim_space(req.body).empty()) {
    try {
      json::read(json::decode_object(req.body), "password", password);
    } catch (const json::DecodeError&) {
      return http::write_error(res, 400, "invalid payload");
    }
  }

  db::PgPool& pool = *deps.pg;
  Target target;
  try {
    target = read_target(pool, *id);
  } catch (const std::exception& e) {
    logging::LogError("admin reset read", e.what());
    return http::write_error(res, 500, "password reset failed");
  }
  if (!target.exists) return http::write_error(res, 404, "user not found");
  // Otherwise a user with this right but not the administrator role could
  // take over an administrator's account.
  if (target.is_admin && !claims->IsAdmin()) return http::write_error(res, 403, "forbidden");

  if (password.empty()) password = base::env("ADMIN_RESET_DEFAULT_PASSWORD");
  // Without a temporary password the account would get the hash of an empty
  // text, which no login accepts.
  if (password.empty()) return http::write_error(res, 400, "password required (ADMIN_RESET_DEFAULT_PASSWORD is not set)");

  std::optional<std::string> hash;
  if (RunPasswordWork(deps, req, [&] { hash = HashPassword(password); }) != auth::PasswordLane::Outcome::done)
    return WritePasswordLaneBusy(res);
  if (!hash) return http::write_error(res, 500, "password hash error");
  try {
    auto rs = pool.query(
        "UPDATE mk_dfusr SET password_hash = $1, force_password_change = true, password_updated_at = NOW(), "
        "updated_at = NOW() WHERE id = $2 RETURNING id",
        {db::Param::str(*hash), db::Param::i64(*id)});
    if (rs.empty()) return http::write_error(res, 404, "user not found");
  } catch (const std::exception& e) {
    logging::LogError("admin reset update", e.what());
    return http::write_error(res, 500, "password reset failed");
  }
  try {
    RefreshTokenRepository(pool).RevokeAllForUser(*id);
  } catch (const std::exception& e) {
    logging::LogError("admin reset revoke", e.what());
  }

  auditlog::ActivityLog entry;
  entry.ActionType = "ADMIN_PASSWORD_RESET";
  entry.ActionCategory = "security";
  entry.ActionTarget = "mk_dfusr.id";
  entry.IsSuccess = true;
  auditlog::Write(std::move(entry));

  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::users
