#pragma once
// The ERP catalogue of the repository (sql/erp/catalogue.json), compiled
// into the binary (see CMake): every ERP object the statements may name,
// with its kind and its columns' type classes. The go-live check confirms
// against the real ERP's own catalogue that what each statement names exists.
#include "db/erp_columns.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {

std::string_view ErpCatalogueJson();

struct ErpObject {
  std::string name;
  std::string kind;  // table, view, function, sequence
  std::map<std::string, std::optional<ColumnClass>> columns;  // by name; nullopt: a class the check does not compare
};

// The catalogue read from its JSON text. Throws std::runtime_error when malformed.
std::vector<ErpObject> ParseErpCatalogue(std::string_view json);

// A column or object as the server's catalogue views show it: one row per
// column, or one row with an empty column for an object without columns.
struct ServerColumn {
  std::string object;
  std::string type;         // sys.objects type: U, V, IF, TF, FN, SO, ...
  std::string column;       // empty for an object without columns
  std::string column_type;  // sys.types name
};

// The request for the server's rows of the catalogue's objects in schema dbo.
std::string server_catalogue_query(const std::vector<ErpObject>& catalogue);

// What of the catalogue objects and columns a statement names (as whole
// words of its T-SQL text, without regard to case) the server lacks or
// holds with another type class; empty when everything is there.
std::vector<std::string> missing_on_server(std::string_view tsql, const std::vector<ErpObject>& catalogue,
                                           const std::vector<ServerColumn>& server);

}  // namespace korvel::db
