#include "users/user_admin.h"

#include "auth/claims.h"
#include "authz/admin_role.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "http/params.h"
#include "http/reply.h"
#include "users/user_assignments.h"
#include "users/user_records.h"

#include <fmt/ranges.h>

namespace korvel::users {
namespace {

constexpr const char* kUserListSql = R"SQL(
SELECT u.id, u.username AS code, u.is_active, n.username AS nebim_username, n.user_group_code,
       COALESCE(string_agg(DISTINCT r.code, ', '), '') AS role_names,
       COALESCE(string_agg(DISTINCT d.title, ', '), '') AS department_names,
       COALESCE(string_agg(DISTINCT p.title, ', '), '') AS piyasa_names
FROM mk_dfusr u
LEFT JOIN dfusr_nebim_user un ON un.dfusr_id = u.id
LEFT JOIN mk_nebim_user n ON n.id = un.mk_nebim_user_id
LEFT JOIN dfrole_usr uru ON uru.dfusr_id = u.id
LEFT JOIN dfrole r ON r.id = uru.dfrole_id
LEFT JOIN dfusr_dprt ud ON ud.dfusr_id = u.id
LEFT JOIN mk_dprt d ON d.id = ud.dprt_id
LEFT JOIN dfusr_piyasa up ON up.dfusr_id = u.id
LEFT JOIN mk_sales_piy p ON p.code = up.piyasa_code
WHERE 1 = 1 {}
GROUP BY u.id, u.username, u.is_active, n.username, n.user_group_code
ORDER BY u.username)SQL";

// Case-insensitive containment in which the Turkish dotted and dotless i
// (i, İ, ı, I) count as one letter: "SATIŞ" finds "Satış" and "istanbul"
// finds "İstanbul". $1 is the search text; its % and _ act as wildcards.
std::string search_condition() {
  std::string pattern = "'%' || translate(lower($1), 'ı', 'i') || '%'";
  std::string out = "AND (";
  const char* columns[] = {"u.username", "u.email", "n.username", "r.code", "d.title", "p.title"};
  for (size_t i = 0; i < std::size(columns); ++i) {
    if (i) out += " OR ";
    out += fmt::format("translate(lower({}), 'ı', 'i') LIKE {}", columns[i], pattern);
  }
  return out + ")";
}

const std::string kListAll = fmt::format(kUserListSql, "");
const std::string kListSearch = fmt::format(kUserListSql, search_condition());

// An id of the path that names a user: a decimal integer greater than 0.
std::optional<int64_t> user_id_of(const http::Request& req) {
  auto id = http::path_int64(req, "id");
  if (!id || *id <= 0) return std::nullopt;
  return id;
}

// Fills one list of the detail; a failure leaves it empty.
template <typename Fill>
void detail_list(const char* label, Fill&& fill) {
  try {
    fill();
  } catch (const std::exception& e) {
    logging::outf("{} {}", label, e.what());
  }
}

void handleUserGet(const AppDeps& deps, int64_t id, http::Response& res) {
  db::PgPool& pool = *deps.pg;
  auto uid = db::Param::i64(id);
  UserDetail u;
  try {
    auto rs = pool.query(
        "SELECT id, username, is_active, COALESCE(full_name,''), COALESCE(email,''), COALESCE(mobile,''), "
        "COALESCE(address,''), (password_hash IS NOT NULL AND password_hash <> '') AS has_password "
        "FROM mk_dfusr WHERE id = $1",
        {uid});
    if (rs.empty()) {
      logging::out("❌ [UserDetail] HEADER SCAN ERROR: no rows in result set");
      return http::write_error(res, 404, "Kullanıcı bulunamadı");
    }
    const auto& row = rs.rows[0];
    u.ID = row.int64(0);
    u.Code = row.text(1);
    u.IsActive = row.boolean(2);
    u.FullName = row.text(3);
    u.Email = row.text(4);
    u.Mobile = row.text(5);
    u.Address = row.text(6);
    u.HasPassword = row.boolean(7);
  } catch (const std::exception& e) {
    logging::outf("❌ [UserDetail] HEADER SCAN ERROR: {}", e.what());
    return http::write_error(res, 500, "User header error");
  }

  detail_list("⚠️ [UserDetail] ROLE QUERY:", [&] {
    auto rs = pool.query(
        "SELECT r.code FROM dfrole_usr ur JOIN dfrole r ON r.id = ur.dfrole_id WHERE ur.dfusr_id = $1 ORDER BY r.code",
        {uid});
    for (const auto& row : rs.rows)
      if (!row.is_null(0)) u.Roles.push_back(row.text(0));
  });
  detail_list("⚠️ [UserDetail] DEPT QUERY:", [&] {
    auto rs = pool.query(
        "SELECT d.code, d.title FROM dfusr_dprt ud JOIN mk_dprt d ON d.id = ud.dprt_id "
        "WHERE ud.dfusr_id = $1 AND ud.is_active = true ORDER BY d.code",
        {uid});
    for (const auto& row : rs.rows)
      if (!row.is_null(0) && !row.is_null(1)) u.Departments.push_back({row.text(0), row.text(1)});
  });
  detail_list("⚠️ [UserDetail] PIYASA QUERY:", [&] {
    auto rs = pool.query(
        "SELECT p.code, p.title FROM dfusr_piyasa up JOIN mk_sales_piy p ON p.code = up.piyasa_code "
        "WHERE up.dfusr_id = $1 AND up.is_allowed = true ORDER BY p.code",
        {uid});
    for (const auto& row : rs.rows)
      if (!row.is_null(0) && !row.is_null(1)) u.Piyasalar.push_back({row.text(0), row.text(1)});
  });
  detail_list("⚠️ [UserDetail] NEBIM QUERY:", [&] {
    auto rs = pool.query(
        "SELECT n.username, n.user_group_code FROM dfusr_nebim_user un JOIN mk_nebim_user n "
        "ON n.id = un.mk_nebim_user_id WHERE un.dfusr_id = $1 ORDER BY n.username",
        {uid});
    for (const auto& row : rs.rows)
      if (!row.is_null(0) && !row.is_null(1)) u.NebimUsers.push_back({row.text(0), row.text(1)});
  });

  json::Writer w;
  WriteUserDetail(w, u);
  http::write_json(res, 200, std::move(w).finish());
}

// Why a save or creation stops: the answer it gets.
struct Refusal {
  int status;
  std::string message;
};

void handleUserUpdate(const AppDeps& deps, int64_t id, http::Request& req, http::Response& res) {
  UserWrite u;
  try {
    u = DecodeUserWrite(req.body);
  } catch (const std::exception& e) {
    // The body holds personal data: only the decoder's message is shown.
    logging::outf("❌ JSON DECODE ERROR: {}", e.what());
    return http::write_error(res, 400, "Geçersiz payload");
  }
  bool caller_is_admin = auth::IsAdmin(auth::GetClaimsFromContext(req.ctx));

  std::optional<db::PgTx> tx;
  try {
    tx.emplace(deps.pg->begin());
  } catch (const std::exception& e) {
    logging::LogError("user save", e.what());
    return http::write_error(res, 500, "Transaction başlatılamadı");
  }
  try {
    auto rs = tx->exec(
        "UPDATE mk_dfusr SET username = $2, is_active = $3, full_name = $4, email = $5, mobile = $6, "
        "address = NULLIF($7, ''), updated_at = NOW() WHERE id = $1 RETURNING id",
        {db::Param::i64(id), db::Param::str(u.Code), db::Param::boolean(u.IsActive), db::Param::str(u.FullName),
         db::Param::str(u.Email), db::Param::str(u.Mobile), db::Param::str(u.Address)});
    // A save for a user that does not exist would only leave assignments
    // nobody holds.
    if (rs.empty()) return http::write_error(res, 404, "Kullanıcı bulunamadı");
  } catch (const std::exception& e) {
    logging::LogError("user save", e.what());
    return http::write_error(res, 500, "Header güncellenemedi");
  }

  // The statements below are not answered one by one: any failure leaves
  // nothing of the save (tx rolls back when it goes out of scope).
  try {
    if (!caller_is_admin && (authz::UserHoldsAdminRole(*tx, id) || authz::CodesNameAdminRole(*tx, u.Roles))) {
      logging::logf("⛔ USER SAVE id={}: only an administrator may change the administrator role", id);
      return http::write_error(res, 403, "forbidden");
    }
    auto before = ReadAssignmentSets(*tx, id);
    DeleteUserAssignments(*tx, id);
    InsertUserAssignments(*tx, id, u);
    auto changed = ChangedSets(before, ReadAssignmentSets(*tx, id));
    tx->commit();
    logging::outf("✅ USER SAVE id={} changed=[{}]", id, fmt::join(changed, " "));
  } catch (const std::exception& e) {
    logging::LogError("user save", e.what());
    return http::write_error(res, 500, "Commit başarısız");
  }
  json::Writer w;
  w.begin_object().key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace

void UserListRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string search = req.query("search");
  logging::logf("📥 /api/users/list çağrıldı | search='{}'", search);
  db::ResultSet rs;
  try {
    rs = search.empty() ? deps.pg->query(kListAll)
                        : deps.pg->query(kListSearch, {db::Param::str(search)});
  } catch (const std::exception& e) {
    logging::logf("❌ SQL sorgu hatası (GetUserList): {}", e.what());
    return http::write_error(res, 500, "Veritabanı hatası");
  }
  json::Writer w;
  w.begin_array();
  size_t count = 0;
  for (const auto& row : rs.rows) {
    UserListRow r;
    try {
      if (row.is_null(1)) throw db::DbError("username is NULL");
      r.ID = row.int64(0);
      r.Code = row.text(1);
      r.IsActive = row.boolean(2);
      r.NebimUsername = row.opt_text(3);
      r.UserGroupCode = row.opt_text(4);
      r.RoleNames = row.text(5);
      r.DepartmentNames = row.text(6);
      r.PiyasaNames = row.text(7);
    } catch (const std::exception& e) {
      logging::logf("⚠️ Satır atlandı (SCAN hatası): {}", e.what());
      continue;
    }
    WriteUserListRow(w, r);
    ++count;
  }
  w.end_array();
  logging::logf("✅ User listesi tamamlandı — {} kayıt gönderildi.", count);
  http::write_json(res, 200, std::move(w).finish());
}

void UserDetailRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  if (req.method == "OPTIONS") {
    res.status = 200;
    return;
  }
  auto id = user_id_of(req);
  if (!id) return http::write_error(res, 400, "Geçersiz kullanıcı id");
  if (req.method == "PUT") return handleUserUpdate(deps, *id, req, res);
  handleUserGet(deps, *id, res);
}

void UserCreateRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  UserWrite u;
  try {
    u = DecodeUserWrite(req.body);
  } catch (const std::exception& e) {
    logging::outf("❌ JSON DECODE ERROR: {}", e.what());
    return http::write_error(res, 400, "Geçersiz payload");
  }
  if (u.Code.empty()) return http::write_error(res, 422, "Kullanıcı kodu zorunludur");
  bool caller_is_admin = auth::IsAdmin(auth::GetClaimsFromContext(req.ctx));

  std::optional<db::PgTx> tx;
  try {
    tx.emplace(deps.pg->begin());
  } catch (const std::exception& e) {
    logging::LogError("user create", e.what());
    return http::write_error(res, 500, "Transaction başlatılamadı");
  }
  try {
    if (!caller_is_admin && authz::CodesNameAdminRole(*tx, u.Roles)) {
      logging::logf("⛔ USER CREATE: only an administrator may give the administrator role");
      return http::write_error(res, 403, "forbidden");
    }
  } catch (const std::exception& e) {
    logging::LogError("user create", e.what());
    return http::write_error(res, 500, "Kullanıcı oluşturulamadı");
  }
  int64_t id = 0;
  try {
    // No password yet: the user sets one through the reset mail and must
    // change it at the first login.
    auto rs = tx->exec(
        "INSERT INTO mk_dfusr (username, is_active, full_name, email, mobile, address, force_password_change, "
        "updated_at) VALUES ($1, $2, $3, $4, $5, $6, true, NOW()) RETURNING id",
        {db::Param::str(u.Code), db::Param::boolean(u.IsActive), db::Param::str(u.FullName), db::Param::str(u.Email),
         db::Param::str(u.Mobile), db::Param::str(u.Address)});
    id = rs.rows.at(0).int64(0);
  } catch (const std::exception& e) {
    logging::logf("USER INSERT ERROR: {}", e.what());
    return http::write_error(res, 500, "Kullanıcı oluşturulamadı");
  }
  try {
    InsertUserAssignments(*tx, id, u);
    tx->commit();
  } catch (const std::exception& e) {
    logging::LogError("user create", e.what());
    return http::write_error(res, 500, "Commit başarısız");
  }
  json::Writer w;
  w.begin_object().key("id").integer(id).key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::users
