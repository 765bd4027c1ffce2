#include "db/erp_columns.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace korvel::db {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string_view column_class_name(ColumnClass c) {
  switch (c) {
    case ColumnClass::Text: return "text";
    case ColumnClass::Integer: return "integer";
    case ColumnClass::Decimal: return "decimal";
    case ColumnClass::DateTime: return "date/time";
    case ColumnClass::Bit: return "bit";
    case ColumnClass::Identifier: return "identifier";
  }
  return "?";
}

std::optional<ColumnClass> mssql_column_class(std::string_view system_type_name) {
  std::string base = lower(system_type_name.substr(0, system_type_name.find('(')));
  static const std::array<std::pair<std::string_view, ColumnClass>, 21> kTypes{{
      {"varchar", ColumnClass::Text},        {"nvarchar", ColumnClass::Text},       {"char", ColumnClass::Text},
      {"nchar", ColumnClass::Text},          {"text", ColumnClass::Text},           {"ntext", ColumnClass::Text},
      {"tinyint", ColumnClass::Integer},     {"smallint", ColumnClass::Integer},    {"int", ColumnClass::Integer},
      {"bigint", ColumnClass::Integer},      {"decimal", ColumnClass::Decimal},     {"numeric", ColumnClass::Decimal},
      {"money", ColumnClass::Decimal},       {"smallmoney", ColumnClass::Decimal},  {"float", ColumnClass::Decimal},
      {"real", ColumnClass::Decimal},        {"date", ColumnClass::DateTime},       {"datetime", ColumnClass::DateTime},
      {"datetime2", ColumnClass::DateTime},  {"bit", ColumnClass::Bit},             {"uniqueidentifier", ColumnClass::Identifier},
  }};
  for (const auto& [name, cls] : kTypes)
    if (base == name) return cls;
  if (base == "smalldatetime" || base == "time" || base == "datetimeoffset") return ColumnClass::DateTime;
  return std::nullopt;
}

std::optional<ColumnClass> pg_column_class(unsigned oid) {
  switch (oid) {
    case 25: case 1043: case 1042: case 19: case 705: return ColumnClass::Text;  // text varchar bpchar name unknown
    case 20: case 21: case 23: return ColumnClass::Integer;                      // int8 int2 int4
    case 700: case 701: case 1700: case 790: return ColumnClass::Decimal;        // float4 float8 numeric money
    case 1082: case 1083: case 1114: case 1184: return ColumnClass::DateTime;    // date time timestamp(tz)
    case 16: return ColumnClass::Bit;                                            // bool
    case 2950: return ColumnClass::Identifier;                                   // uuid
    default: return std::nullopt;
  }
}

std::optional<std::string> column_mismatch(const std::vector<ErpColumn>& expected,
                                           const std::vector<DescribedColumn>& described) {
  std::vector<std::string> problems;
  for (size_t i = 0; i < std::max(expected.size(), described.size()); ++i) {
    if (i >= described.size()) {
      problems.push_back(fmt::format("column {} {} is missing", i + 1, expected[i].name));
      continue;
    }
    const auto& got = described[i];
    if (i >= expected.size()) {
      problems.push_back(fmt::format("column {} {} is not read", i + 1, got.name));
      continue;
    }
    const auto& want = expected[i];
    std::string where = want.name.empty() ? fmt::format("column {}", i + 1) : fmt::format("column {} {}", i + 1, want.name);
    if (!want.name.empty() && lower(want.name) != lower(got.name))
      problems.push_back(fmt::format("{} is named {}", where, got.name.empty() ? "(no name)" : got.name));
    else if (got.type != want.type)
      problems.push_back(fmt::format("{} is {} ({}), expected {}", where,
                                     got.type ? column_class_name(*got.type) : "of an unknown class", got.type_name,
                                     column_class_name(want.type)));
  }
  if (problems.empty()) return std::nullopt;
  std::string out;
  for (const auto& p : problems) out += (out.empty() ? "" : "; ") + p;
  return out;
}

}  // namespace korvel::db
