#include "users/user_lookup_handlers.h"

#include "base/json_writer.h"
#include "db/result.h"
#include "http/failures.h"
#include "http/reply.h"
#include "users/user_lookups.h"

#include <initializer_list>

namespace korvel::users {
namespace {

// The /api/lookups/ lists never declared a type of their own; clients have
// always received them as the plain text the body sniffs as.
constexpr std::string_view kUntyped = "text/plain; charset=utf-8";

// Each row becomes an object with the given keys in column order (the
// first as a number when integer_first). No row at all answers null.
void list(const AppDeps& deps, http::Response& res, Lookup lookup, std::initializer_list<const char*> keys,
          bool integer_first, std::string_view error, std::string_view content_type) {
  const std::string log = "[" + std::string(error) + "] {}";
  const http::FailureTable failures{{http::Caught::any, 500, error, log}};
  auto rows = failures([&] { return ReadLookup(*deps.pg, lookup); });
  json::Writer w;
  if (rows.empty()) w.null();
  else w.begin_array();
  for (const auto& row : rows) {
    w.begin_object();
    size_t i = 0;
    for (const char* key : keys) {
      w.key(key);
      if (i == 0 && integer_first) w.integer(db::parse_int64(row[i]));
      else w.string(row[i]);
      ++i;
    }
    w.end_object();
  }
  if (!rows.empty()) w.end_array();
  http::write_json(res, 200, std::move(w).finish(), content_type);
}

}  // namespace

void GetRolesHandler(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, Lookup::roles, {"id", "code", "title"}, true, "roles query error", http::kJsonUtf8);
}

void GetDepartmentsHandler(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, Lookup::departments, {"id", "code", "title"}, true, "departments query error", http::kJsonUtf8);
}

void GetPiyasalarHandler(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, Lookup::piyasalar, {"code", "title"}, false, "piyasalar query error", http::kJsonUtf8);
}

void GetRoleLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, Lookup::role_options, {"value", "label"}, false, "role lookup error", kUntyped);
}

void GetDepartmentLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, Lookup::department_options, {"value", "label"}, false, "department lookup error", kUntyped);
}

void GetPiyasaLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  list(deps, res, Lookup::piyasa_options, {"value", "label"}, false, "piyasa lookup error", kUntyped);
}

void GetNebimUserLookupRoute(const AppDeps& deps, http::Request&, http::Response& res) {
  // Keys in alphabetical order, as this answer is built from key-value pairs.
  list(deps, res, Lookup::nebim_user_options, {"label", "user_group_code", "value"}, false, "nebim lookup error",
       kUntyped);
}

}  // namespace korvel::users
