#include "authz/permission_lookups.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "http/reply.h"

namespace korvel::authz {
namespace {

// An {id, title} list; rows with a NULL (such as a user without a full
// name) are left out. Always an array, [] when empty.
void id_title_list(const AppDeps& deps, http::Response& res, const char* sql, const char* error) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  db::ResultSet rs;
  try {
    rs = deps.pg->query(sql);
  } catch (const std::exception& e) {
    logging::LogError(error, e.what());
    return http::write_error(res, 500, error);
  }
  json::Writer w;
  w.begin_array();
  for (const auto& row : rs.rows) {
    if (row.is_null(0) || row.is_null(1)) continue;
    w.begin_object().key("id").string(row.text(0)).key("title").string(row.text(1)).end_object();
  }
  w.end_array();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace

void GetUsersForPermissionSelectRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  id_title_list(deps, res,
                "SELECT id::text AS id, username || ' - ' || full_name AS title FROM mk_dfusr "
                "WHERE is_active = true ORDER BY username",
                "users lookup error");
}

void GetRolesForPermissionSelectRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  id_title_list(deps, res,
                "SELECT id::text AS id, COALESCE(NULLIF(title,''), code) AS title FROM dfrole "
                "ORDER BY COALESCE(NULLIF(title,''), code)",
                "roles select error");
}

void GetDepartmentsForPermissionSelectRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  id_title_list(deps, res, "SELECT code AS id, title AS title FROM mk_dprt WHERE is_active = true ORDER BY title",
                "departments select error");
}

void GetModuleLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  db::ResultSet rs;
  try {
    rs = deps.pg->query("SELECT code AS value, name AS label FROM mk_sys_modules ORDER BY id");
  } catch (const std::exception& e) {
    logging::LogError("module lookup", e.what());
    return http::write_error(res, 500, "db error");
  }
  json::Writer w;
  try {
    std::vector<std::pair<std::string, std::string>> modules;
    for (const auto& row : rs.rows) modules.emplace_back(db::ScanText(rs, row, 0), db::ScanText(rs, row, 1));
    w.list_or_null(modules, [](json::Writer& w, const auto& m) {
      w.begin_object().key("value").string(m.first).key("label").string(m.second).end_object();
    });
  } catch (const std::exception& e) {
    logging::LogError("module lookup", e.what());
    return http::write_error(res, 500, "scan error");
  }
  // This answer never declared a type of its own; clients have always
  // received it as the plain text the body sniffs as.
  http::write_json(res, 200, std::move(w).finish(), "text/plain; charset=utf-8");
}

}  // namespace korvel::authz
