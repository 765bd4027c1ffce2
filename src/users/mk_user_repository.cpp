#include "users/mk_user_repository.h"

#include "auditlog/activity_log.h"
#include "db/pg.h"
#include "sql/statements.h"
#include "base/utf8.h"

#include <string>

namespace korvel::users {
namespace {

// Timestamps travel as microseconds since the epoch, so no text form of
// the session's time zone has to be parsed.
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
  return read_user(pool_.query(sql::app::user_account_by_username, {db::Param::str(trim(username))}));
}

std::optional<MkUser> MkUserRepository::GetByID(int64_t id) {
  return read_user(pool_.query(sql::app::user_account_by_id, {db::Param::i64(id)}));
}

MkUser MkUserRepository::CreateFromLegacy(const User& legacy, const std::string& password_hash) {
  // The older record read at login carries no full name, mobile or address,
  // so an existing row keeps its own values instead of losing them.
  auto rs = pool_.query(
      sql::app::user_account_from_legacy,
      {db::Param::i64(legacy.ID), db::Param::str(legacy.Username), db::Param::str(legacy.Email),
       db::Param::str(legacy.FullName), db::Param::str(legacy.Mobile), db::Param::str(legacy.Address),
       db::Param::boolean(legacy.IsActive), db::Param::str(password_hash)});
  if (rs.empty()) throw db::DbError("migration returned no row");
  return read_account_columns(rs.rows[0], 6);
}

void MkUserRepository::TouchLastLogin(int64_t id) {
  pool_.query(sql::app::user_touch_last_login,
              {db::Param::str(auditlog::format_timestamptz(std::chrono::system_clock::now())), db::Param::i64(id)});
}

std::vector<int64_t> GetUserRolesByUserID(db::PgPool& pool, int64_t user_id) {
  auto rs = pool.query(sql::app::user_role_ids, {db::Param::i64(user_id)});
  std::vector<int64_t> ids;
  for (const auto& row : rs.rows) {
    if (auto id = row.opt_int64(0)) ids.push_back(*id);
  }
  return ids;
}

}  // namespace korvel::users
