/*
 * Compares what a T-SQL statement names with what the server really has. ParseErpCatalogue reads
 * the expected objects, server_catalogue_query builds the request for their rows on the server,
 * and missing_on_server matches both against the words of the statement. Names are lowered before
 * they are compared, so case never counts as a difference.
 */
#include "db/erp_catalogue.h"

#include "db/erp_odbc.h"

#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <cctype>
#include <set>
#include <stdexcept>

namespace korvel::db {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An unknown class name gives nullopt, which missing_on_server takes as "do not compare the type"
// and not as an error.
std::optional<ColumnClass> class_named(std::string_view name) {
  for (auto c : {ColumnClass::Text, ColumnClass::Integer, ColumnClass::Decimal, ColumnClass::DateTime, ColumnClass::Bit,
                 ColumnClass::Identifier})
    if (column_class_name(c) == name) return c;
  return std::nullopt;
}

// The words of a T-SQL text outside its comments, in lower case.
std::set<std::string> words(std::string_view tsql) {
  // A word starts with a letter or underscore and may go on with digits, so "o.Name = @p1" gives
  // o, name and p1. Words inside string literals are collected too.
  std::set<std::string> out;
  size_t i = 0;
  while (i < tsql.size()) {
    if (tsql.substr(i).starts_with("--")) {
      i = tsql.find('\n', i);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(tsql[i])) || tsql[i] == '_') {
      size_t j = i;
      while (j < tsql.size() && (std::isalnum(static_cast<unsigned char>(tsql[j])) || tsql[j] == '_')) ++j;
      out.insert(lower(tsql.substr(i, j - i)));
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

bool kind_fits(const std::string& kind, const std::string& type) {
  if (kind == "table") return type == "U";
  if (kind == "view") return type == "V";
  if (kind == "sequence") return type == "SO";
  if (kind == "function") return type == "IF" || type == "TF" || type == "FN" || type == "FT" || type == "FS";
  // A kind not listed above fits every type, so such an object is checked for existence and
  // columns only.
  return true;
}

}  // namespace

std::vector<ErpObject> ParseErpCatalogue(std::string_view json) {
  std::vector<ErpObject> out;
  try {
    const boost::json::value doc = boost::json::parse(json);
    for (const auto& o : doc.as_object().at("objects").as_array()) {
      const auto& obj = o.as_object();
      ErpObject e{std::string(obj.at("name").as_string()), std::string(obj.at("kind").as_string()), {}};
      if (const auto* cols = obj.if_contains("columns"))
        for (const auto& [name, cls] : cols->as_object()) e.columns[std::string(name)] = class_named(cls.as_string());
      out.push_back(std::move(e));
    }
  } catch (const std::exception& e) {
    // Syntax errors, absent keys and values of the wrong JSON type all arrive here and leave as
    // one exception type.
    throw std::runtime_error(std::string("the ERP catalogue cannot be read: ") + e.what());
  }
  return out;
}

std::string server_catalogue_query(const std::vector<ErpObject>& catalogue) {
  std::string names;
  for (const auto& o : catalogue) names += fmt::format("{}N'{}'", names.empty() ? "" : ", ", tsql_quoted(o.name));
  // sys.objects pads its two-character type with blanks, so RTRIM is needed for "U " to equal the
  // "U" of kind_fits. The left joins keep an object without columns as one row with empty strings.
  return fmt::format(
      "SELECT o.name, RTRIM(o.type), ISNULL(c.name, ''), ISNULL(t.name, '')\n"
      "FROM sys.objects o\n"
      "JOIN sys.schemas s ON s.schema_id = o.schema_id AND s.name = N'dbo'\n"
      "LEFT JOIN sys.columns c ON c.object_id = o.object_id\n"
      "LEFT JOIN sys.types t ON t.user_type_id = c.user_type_id\n"
      "WHERE o.name IN ({})",
      names);
}

std::vector<std::string> missing_on_server(std::string_view tsql, const std::vector<ErpObject>& catalogue,
                                           const std::vector<ServerColumn>& server) {
  auto named = words(tsql);
  std::vector<std::string> out;
  for (const auto& object : catalogue) {
    if (!named.count(lower(object.name))) continue;
    std::vector<const ServerColumn*> rows;
    for (const auto& row : server)
      if (lower(row.object) == lower(object.name)) rows.push_back(&row);
    if (rows.empty()) {
      out.push_back(fmt::format("the ERP has no {} {}", object.kind, object.name));
      continue;
    }
    // The type belongs to the object and repeats on each of its rows, so the first row is enough.
    if (!kind_fits(object.kind, rows.front()->type)) {
      out.push_back(fmt::format("{} is not a {} in the ERP (type {})", object.name, object.kind, rows.front()->type));
      continue;
    }
    for (const auto& [column, expected] : object.columns) {
      // The text is not parsed, so a column counts as named wherever its word stands. A word that
      // is a column of two named objects is looked for in both.
      if (!named.count(lower(column))) continue;
      const ServerColumn* found = nullptr;
      for (const auto* row : rows)
        if (lower(row->column) == lower(column)) found = row;
      if (!found) {
        // The classes are compared only when both are known; a column whose expected or actual
        // class is nullopt passes once it exists.
        out.push_back(fmt::format("the ERP has no column {}.{}", object.name, column));
      } else if (auto got = mssql_column_class(found->column_type); expected && got && *got != *expected) {
        out.push_back(fmt::format("{}.{} is {} ({}) in the ERP, expected {}", object.name, column,
                                  column_class_name(*got), found->column_type, column_class_name(*expected)));
      }
    }
  }
  return out;
}

}  // namespace korvel::db
