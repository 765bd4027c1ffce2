#include "users/user_lookups.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "http/reply.h"

#include <initializer_list>

namespace korvel::users {
namespace {

// The /api/lookups/ lists never declared a type of their own; clients have
// always received them as the plain text the body sniffs as.
constexpr std::string_view kUntyped = "text/plain; charset=utf-8";

// One statement without parameters; each row becomes an object with the
// given keys in column order (a row with a NULL is skipped). No row at all
// answers null.
void list(const AppDeps& deps, http::Response& res, const char* sql, std::initializer_list<const char*> keys,
          bool integer_first, const char* error, std::string_view content_type) {
  db::ResultSet rs;
  try {
    rs = deps.pg->query(sql);
  } catch (const std::exception& e) {
    logging::LogError(error, e.what());
    return http::write_error(res, 500, error);
  }
  json::Writer w;
  bool any = false;
  for (const auto& row : rs.rows) {
    bool complete = true;
    for (size_t i = 0; i < keys.size(); ++i) complete = complete && !row.is_null(i);
    if (!complete) continue;
    if (!any) w.begin_array();
    any = true;
    w.begin_object();
    size_t i = 0;
    for (const char* key : keys) {
      w.key(key);
      if (i == 0 && integer_first) w.integer(row.int64(i));
      else w.string(row.text(i));
      ++i;
    }
    w.end_object();
  }
  if (any) w.end_array();
  else w.null();
  http::write_json(res, 200, std::move(w).finish(), content_type);
}

}  // namespace

void GetRolesHandler(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, "SELECT id, code, title FROM dfrole ORDER BY code", {"id", "code", "title"}, true,
       "roles query error", http::kJsonUtf8);
}

void GetDepartmentsHandler(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, "SELECT id, code, title FROM mk_dprt WHERE is_active = true ORDER BY code", {"id", "code", "title"},
       true, "departments query error", http::kJsonUtf8);
}

void GetPiyasalarHandler(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, "SELECT code, title FROM mk_sales_piy WHERE is_active = true ORDER BY code", {"code", "title"},
       false, "piyasalar query error", http::kJsonUtf8);
}

void GetRoleLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, "SELECT code AS value, code AS label FROM dfrole ORDER BY code", {"value", "label"}, false,
       "role lookup error", kUntyped);
}

void GetDepartmentLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, "SELECT code AS value, title AS label FROM mk_dprt WHERE is_active = true ORDER BY code",
       {"value", "label"}, false, "department lookup error", kUntyped);
}

void GetPiyasaLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, "SELECT code AS value, title AS label FROM mk_sales_piy WHERE is_active = true ORDER BY code",
       {"value", "label"}, false, "piyasa lookup error", kUntyped);
}

void GetNebimUserLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  // Keys in alphabetical order, as this answer is built from key-value pairs.
  list(deps, res,
       "SELECT username || ' (' || user_group_code || ')' AS label, user_group_code, username AS value "
       "FROM mk_nebim_user WHERE is_active = true ORDER BY username",
       {"label", "user_group_code", "value"}, false, "nebim lookup error", kUntyped);
}

}  // namespace korvel::users
