#pragma once
// The ERP statements compiled into the binary from sql/erp (see CMake).
#include <string_view>
#include <vector>

namespace korvel::db {

struct SqlFile {
  std::string_view name;  // for example "order_header.pg.sql"
  std::string_view text;
};

const std::vector<SqlFile>& embedded_erp_sql_files();

}  // namespace korvel::db
