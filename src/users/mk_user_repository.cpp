#include "users/mk_user_repository.h"

#include "auditlog/activity_log.h"
#include "db/pg.h"
#include "base/utf8.h"

#include <string>

namespace korvel::users {
namespace {

// Timestamps travel as microseconds since the epoch, so no text form of
// the session's time zone has to be parsed.
std::string micros(std::string_view column) {
  return "(EXTRACT(EPOCH FROM " + std::string(column) + ") * 1000000)::bigint";
}

TimePoint from_micros(int64_t us) { return TimePoint(std::chrono::microseconds(us)); }

std::optional<TimePoint> opt_time(const db::Row& row, size_t i) {
  auto v = row.opt_int64(i);
  if (!v) return std::nullopt;
  return from_micros(*v);
}

TimePoint required_time(const db::Row& row, size_t i, std::string_view what) {
  auto v = opt_time(row, i);
  if (!v) throw db::DbError(std::string(what) + " is NULL");
  return *v;
}

// PostgreSQL text-array output, e.g. {A,"B C","x\"y"}.
std::vector<std::string> parse_text_array(std::string_view s) {
  std::vector<std::string> out;
  if (s.size() < 2 || s.front() != '{' || s.back() != '}') return out;
  s = s.substr(1, s.size() - 2);
  size_t i = 0;
  while (i < s.size()) {
    std::string item;
    if (s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        item.push_back(s[i++]);
      }
      ++i;  // closing quote
    } else {
      while (i < s.size() && s[i] != ',') item.push_back(s[i++]);
    }
    out.push_back(std::move(item));
    if (i < s.size() && s[i] == ',') ++i;
  }
  return out;
}

std::string select_user(std::string_view filter) {
  return "SELECT u.id, u.username, COALESCE(u.email,''), u.is_active, COALESCE(u.password_hash,''), "
         "u.force_password_change, COALESCE(r.id, 0), COALESCE(r.code, ''), "
         "COALESCE(array_agg(DISTINCT d.code) FILTER (WHERE d.code IS NOT NULL), '{}'), "
         "COALESCE(MAX(n.username), ''), COALESCE(MAX(n.user_group_code::text), ''), " +
         micros("u.password_updated_at") + ", " + micros("u.created_at") + ", " + micros("u.updated_at") + ", " +
         micros("u.last_login_at") +
         " FROM mk_dfusr u "
         "LEFT JOIN dfrole_usr ru ON ru.dfusr_id = u.id "
         "LEFT JOIN dfrole r ON r.id = ru.dfrole_id "
         "LEFT JOIN dfusr_dprt ud ON ud.dfusr_id = u.id AND ud.is_active = true "
         "LEFT JOIN mk_dprt d ON d.id = ud.dprt_id "
         "LEFT JOIN dfusr_nebim_user un ON un.dfusr_id = u.id "
         "LEFT JOIN mk_nebim_user n ON n.id = un.mk_nebim_user_id AND n.is_active = true "
         "WHERE " +
         std::string(filter) + " GROUP BY u.id, r.id LIMIT 1";
}

// The columns every read of a user starts with (id, username, email,
// is_active, password_hash, force_password_change) and the four timestamps
// from column `times` on.
MkUser read_account_columns(const db::Row& row, size_t times) {
  MkUser u;
  u.ID = row.int64(0);
  u.Username = row.text(1);
  u.Email = row.text(2);
  u.IsActive = row.boolean(3);
  u.PasswordHash = row.text(4);
  u.ForcePasswordChange = row.boolean(5);
  u.PasswordUpdatedAt = opt_time(row, times);
  u.CreatedAt = required_time(row, times + 1, "created_at");
  u.UpdatedAt = required_time(row, times + 2, "updated_at");
  u.LastLoginAt = opt_time(row, times + 3);
  // Older users keep their id when migrated; ids below this come from dfusr.
  if (u.ID < 1000000) u.LegacyDfUsrID = u.ID;
  return u;
}

std::optional<MkUser> read_user(const db::ResultSet& rs) {
  if (rs.empty()) return std::nullopt;
  const auto& row = rs.rows[0];
  MkUser u = read_account_columns(row, 11);
  u.RoleID = row.int64(6);
  u.RoleCode = row.text(7);
  u.DepartmentCodes = parse_text_array(row.text(8));
  u.V3Username = row.text(9);
  u.V3UserGroup = row.text(10);
  return u;
}

std::string trim(std::string_view s) { return std::string(text::trim_space(s)); }

}  // namespace

std::optional<MkUser> MkUserRepository::GetByUsername(std::string_view username) {
  return read_user(pool_.query(select_user("LOWER(u.username) = LOWER($1)"), {db::Param::str(trim(username))}));
}

std::optional<MkUser> MkUserRepository::GetByID(int64_t id) {
  return read_user(pool_.query(select_user("u.id = $1"), {db::Param::i64(id)}));
}

MkUser MkUserRepository::CreateFromLegacy(const User& legacy, const std::string& password_hash) {
  // The older record read at login carries no full name, mobile or address,
  // so an existing row keeps its own values instead of losing them.
  auto rs = pool_.query(
      "INSERT INTO mk_dfusr (id, username, email, full_name, mobile, address, is_active, password_hash, "
      "force_password_change, created_at, updated_at) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, true, now(), now()) "
      "ON CONFLICT (id) DO UPDATE SET email = EXCLUDED.email, password_hash = EXCLUDED.password_hash, "
      "force_password_change = true, updated_at = now() "
      "RETURNING id, username, COALESCE(email,''), is_active, COALESCE(password_hash,''), force_password_change, " +
          micros("password_updated_at") + ", " + micros("created_at") + ", " + micros("updated_at") + ", " +
          micros("last_login_at"),
      {db::Param::i64(legacy.ID), db::Param::str(legacy.Username), db::Param::str(legacy.Email),
       db::Param::str(legacy.FullName), db::Param::str(legacy.Mobile), db::Param::str(legacy.Address),
       db::Param::boolean(legacy.IsActive), db::Param::str(password_hash)});
  if (rs.empty()) throw db::DbError("migration returned no row");
  return read_account_columns(rs.rows[0], 6);
}

void MkUserRepository::TouchLastLogin(int64_t id) {
  pool_.query("UPDATE mk_dfusr SET last_login_at = $1, updated_at = $1 WHERE id = $2",
              {db::Param::str(auditlog::format_timestamptz(std::chrono::system_clock::now())), db::Param::i64(id)});
}

std::vector<int64_t> GetUserRolesByUserID(db::PgPool& pool, int64_t user_id) {
  auto rs = pool.query("SELECT dfrole_id FROM dfrole_usr WHERE dfusr_id = $1", {db::Param::i64(user_id)});
  std::vector<int64_t> ids;
  for (const auto& row : rs.rows) {
    if (auto id = row.opt_int64(0)) ids.push_back(*id);
  }
  return ids;
}

}  // namespace korvel::users
