#include "users/role_assignments.h"

#include "auditlog/activity_log.h"
#include "auth/claims.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "http/params.h"
#include "http/reply.h"
#include "users/mk_user_repository.h"

namespace korvel::users {
namespace {

// The "codes" of a CodesPayload, trimmed, blank ones left out. Throws
// json::DecodeError.
std::vector<std::string> decode_codes(std::string_view body) {
  std::vector<std::string> raw, codes;
  json::read(json::decode_object(body), "codes", raw);
  for (const auto& c : raw) {
    auto t = text::trim_space(c);
    if (!t.empty()) codes.emplace_back(t);
  }
  return codes;
}

std::optional<int64_t> positive_path_id(const http::Request& req) {
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

void write_success(http::Response& res) {
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

std::string roles_json(const std::vector<int64_t>& ids) {
  json::Writer w;
  w.begin_object().key("roles").begin_array();
  for (auto id : ids) w.integer(id);
  w.end_array().end_object();
  return w.text();
}

std::vector<int64_t> role_ids_or_none(db::PgPool& pool, int64_t user_id) {
  try {
    return GetUserRolesByUserID(pool, user_id);
  } catch (const std::exception& e) {
    logging::LogError("user roles", e.what());
    return {};
  }
}

// The messages of one replace operation.
struct ReplaceTexts {
  const char* delete_failed;
  const char* insert_failed;
};

// Deletes the owner's rows and inserts one per code, in one transaction;
// answers the error itself and returns false on a failure.
bool replace_list(db::PgPool& pool, http::Response& res, const ReplaceTexts& texts, int64_t owner,
                  const std::vector<std::string>& codes, const char* delete_sql, const char* insert_sql) {
  std::optional<db::PgTx> tx;
  try {
    tx.emplace(pool.begin());
  } catch (const std::exception& e) {
    logging::LogError("replace list", e.what());
    http::write_error(res, 500, "Transaction başlatılamadı");
    return false;
  }
  try {
    tx->exec(delete_sql, {db::Param::i64(owner)});
  } catch (const std::exception& e) {
    logging::LogError("replace list", e.what());
    http::write_error(res, 500, texts.delete_failed);
    return false;
  }
  for (const auto& code : codes) {
    try {
      tx->exec(insert_sql, {db::Param::i64(owner), db::Param::str(code)});
    } catch (const std::exception& e) {
      logging::LogError("replace list", e.what());
      http::write_error(res, 500, texts.insert_failed);
      return false;
    }
  }
  try {
    tx->commit();
  } catch (const std::exception& e) {
    logging::LogError("replace list", e.what());
    http::write_error(res, 500, "Commit başarısız");
    return false;
  }
  return true;
}

void replace_role_list(const AppDeps& deps, http::Request& req, http::Response& res, const ReplaceTexts& texts,
                       const char* delete_sql, const char* insert_sql) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto role_id = positive_path_id(req);
  if (!role_id) return http::write_error(res, 400, "Geçersiz role id");
  std::vector<std::string> codes;
  try {
    codes = decode_codes(req.body);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "Geçersiz payload");
  }
  if (replace_list(*deps.pg, res, texts, *role_id, codes, delete_sql, insert_sql)) write_success(res);
}

}  // namespace

void UpdateUserRolesHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!auth::IsAdmin(claims)) return http::write_error(res, 403, "forbidden");
  auto user_id = positive_path_id(req);
  if (!user_id) return http::write_error(res, 400, "Geçersiz user id");
  std::vector<std::string> codes;
  try {
    codes = decode_codes(req.body);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "Geçersiz payload");
  }

  auto before = role_ids_or_none(*deps.pg, *user_id);
  const ReplaceTexts texts{"User roles silinemedi", "User role eklenemedi"};
  if (!replace_list(*deps.pg, res, texts, *user_id, codes, "DELETE FROM dfrole_usr WHERE dfusr_id = $1",
                    "INSERT INTO dfrole_usr (dfusr_id, dfrole_id) SELECT $1, id FROM dfrole WHERE code = $2 "
                    "ON CONFLICT DO NOTHING"))
    return;

  auditlog::ActivityLog e;
  e.DfUsrID = claims->ID;
  e.Username = claims->Username;
  e.RoleCode = claims->RoleCode;
  e.ActionType = "role_change";
  e.ActionCategory = "user_admin";
  e.ActionTarget = "/api/users/" + std::to_string(*user_id) + "/roles";
  e.Description = "user roles updated";
  e.IsSuccess = true;
  e.TargetDfUsrID = *user_id;
  e.ChangeBefore = roles_json(before);
  e.ChangeAfter = roles_json(role_ids_or_none(*deps.pg, *user_id));
  auditlog::Enqueue(req.ctx, std::move(e));
  write_success(res);
}

void UpdateRoleDepartmentsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  replace_role_list(deps, req, res, {"Role departments silinemedi", "Role department eklenemedi"},
                    "DELETE FROM dfrole_dprt WHERE dfrole_id = $1",
                    "INSERT INTO dfrole_dprt (dfrole_id, dprt_id, is_allowed) SELECT $1, id, true FROM mk_dprt "
                    "WHERE code = $2 ON CONFLICT DO NOTHING");
}

void UpdateRolePiyasalarHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  replace_role_list(deps, req, res, {"Role piyasalar silinemedi", "Role piyasa eklenemedi"},
                    "DELETE FROM dfrole_piyasa WHERE dfrole_id = $1",
                    "INSERT INTO dfrole_piyasa (dfrole_id, piyasa_code, is_allowed) VALUES ($1, $2, true) "
                    "ON CONFLICT DO NOTHING");
}

}  // namespace korvel::users
