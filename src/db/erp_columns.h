#pragma once
// The columns a reader of an ERP statement reads, by position: declared once
// beside the reader, which takes its positions from the declaration, and
// compared by `korvel-server check-erp` with what the ERP describes for the
// statement, so that a column the ERP renamed or retyped shows up before a
// request fails on it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {

// A coarse type class: what a reader can take a column's value as.
enum class ColumnClass { Text, Integer, Decimal, DateTime, Bit, Identifier };

struct ErpColumn {
  std::string_view name;  // empty: an unnamed expression, matched by position only
  ColumnClass type;
};

// The position of the column called name; a name that is not declared does
// not compile.
template <size_t N>
consteval size_t column_at(const ErpColumn (&columns)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (columns[i].name == name) return i;
  throw "the column is not declared";
}

// The columns a statement's reader expects.
struct ErpReader {
  std::string_view statement;  // sql::erp::<name>
  std::vector<ErpColumn> columns;
};

template <size_t N>
ErpReader reader_of(std::string_view statement, const ErpColumn (&columns)[N]) {
  return {statement, std::vector<ErpColumn>(columns, columns + N)};
}

// "text", "integer", "decimal", "date/time", "bit", "identifier".
std::string_view column_class_name(ColumnClass c);
// The class of a SQL Server type as sp_describe_first_result_set names it
// ("nvarchar(30)", "decimal(18,2)", "uniqueidentifier"); nullopt when unknown.
std::optional<ColumnClass> mssql_column_class(std::string_view system_type_name);
// The class of a PostgreSQL type by its oid; nullopt when unknown.
std::optional<ColumnClass> pg_column_class(unsigned oid);

// A column as a database describes a statement's result.
struct DescribedColumn {
  std::string name;
  std::string type_name;  // the database's own type name
  std::optional<ColumnClass> type;
};

// Why the described columns do not fit the reader's (names compared without
// regard to case, since the stand-in folds unquoted names to lower case);
// nullopt when they fit.
std::optional<std::string> column_mismatch(const std::vector<ErpColumn>& expected,
                                           const std::vector<DescribedColumn>& described);

}  // namespace korvel::db
