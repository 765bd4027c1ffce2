#include "db/erp.h"

#include "db/erp_sql_files.h"

#include <fmt/format.h>

#include <map>
#include <mutex>

namespace korvel::db {
namespace {

std::map<std::string, ErpStatement, std::less<>> build_registry() {
  std::map<std::string, ErpStatement, std::less<>> out;
  for (const auto& f : embedded_erp_sql_files()) {
    std::string_view name = f.name;
    if (name.ends_with(".mssql.sql")) {
      auto base = std::string(name.substr(0, name.size() - 10));
      out[base].name = base;
      out[base].mssql = std::string(f.text);
    } else if (name.ends_with(".pg.sql")) {
      auto base = std::string(name.substr(0, name.size() - 7));
      out[base].name = base;
      out[base].pg = std::string(f.text);
    }
  }
  return out;
}

}  // namespace

ErpStatement ErpStatement::splice(std::string_view placeholder, std::string_view fragment) const {
  ErpStatement out = *this;
  std::string marker = fmt::format("{{{{{}}}}}", placeholder);
  for (std::string* text : {&out.mssql, &out.pg}) {
    for (size_t pos = text->find(marker); pos != std::string::npos; pos = text->find(marker, pos + fragment.size()))
      text->replace(pos, marker.size(), fragment);
  }
  return out;
}

PoolOptions erp_pool_options() { return PoolOptions{0, 32, std::chrono::seconds{0}, std::chrono::seconds{0}}; }

const ErpStatement& erp_statement(std::string_view name) {
  static const auto registry = build_registry();
  auto it = registry.find(name);
  if (it == registry.end() || it->second.mssql.empty() || it->second.pg.empty())
    throw DbError(fmt::format("ERP statement {} is missing or incomplete", name));
  return it->second;
}

}  // namespace korvel::db
