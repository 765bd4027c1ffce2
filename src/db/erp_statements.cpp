/*
 * Pairs the SQL Server and PostgreSQL texts of each embedded ERP statement under one name and
 * derives variants of them. erp_statement returns the shared registry entry, while splice and
 * without_clause edit a copy, so an entry stays as loaded. Removing a clause also renumbers the
 * parameters that remain, which changes the positions the caller has to bind.
 */
#include "db/erp.h"

#include "db/erp_sql_files.h"

#include <fmt/format.h>

#include <cctype>
#include <map>
#include <mutex>

namespace korvel::db {
namespace {

std::map<std::string, ErpStatement, std::less<>> build_registry() {
  std::map<std::string, ErpStatement, std::less<>> out;
  for (const auto& f : embedded_erp_sql_files()) {
    std::string_view name = f.name;
    // The ending picks the dialect and the rest is the key: "order_header.pg.sql" minus 7
    // characters gives "order_header". Both dialects fill the same entry in either order; other
    // endings are ignored.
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

void replace_marker(std::string& text, std::string_view placeholder, std::string_view fragment) {
  // Doubled braces are fmt escapes, so the placeholder "filter" gives the marker "{{filter}}".
  std::string marker = fmt::format("{{{{{}}}}}", placeholder);
  // Searching resumes behind the inserted fragment; a fragment that contains the marker itself
  // would otherwise be expanded forever.
  for (size_t pos = text.find(marker); pos != std::string::npos; pos = text.find(marker, pos + fragment.size()))
    text.replace(pos, marker.size(), fragment);
}

bool is_comment_line(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line.substr(first).starts_with("--");
}

std::string_view trim_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// Drops the lines from "--[clause" to "--]clause", both marks included.
std::string drop_block(std::string_view text, std::string_view clause) {
  std::string begin = fmt::format("--[{}", clause), end = fmt::format("--]{}", clause);
  std::string out;
  bool inside = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t stop = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(pos, stop - pos);
    std::string_view bare = trim_line_end(line.substr(0, line.find('\n')));
    // A mark counts only when it fills its line from the first column, so "--[a" does not open on
    // "--[ab". Without an end mark everything to the end of the text is dropped.
    if (!inside && bare == begin) inside = true;
    else if (inside && bare == end) inside = false;
    else if (!inside) out.append(line);
    pos = stop;
  }
  return out;
}

// Renumbers the parameters written as prefix + number ("@p3", "$3") in the
// order of their first appearance outside comment lines.
std::string renumber(std::string_view text, std::string_view prefix) {
  std::map<std::string, int, std::less<>> numbers;
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t stop = nl == std::string_view::npos ? text.size() : nl + 1;
    std::string_view line = text.substr(pos, stop - pos);
    pos = stop;
    // Copied unchanged, so a parameter mentioned in a comment line takes no number.
    if (is_comment_line(line)) {
      out.append(line);
      continue;
    }
    size_t i = 0;
    while (i < line.size()) {
      size_t digits = i + prefix.size();
      if (line.substr(i).starts_with(prefix) && digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) {
        size_t j = digits;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
        std::string old(line.substr(digits, j - digits));
        // The next number is the count of parameters seen so far plus one; a repeated one keeps
        // its number. With "$2" dropped, "$1 $3 $1" becomes "$1 $2 $1".
        auto [it, added] = numbers.try_emplace(old, static_cast<int>(numbers.size()) + 1);
        out.append(prefix).append(std::to_string(it->second));
        i = j;
      } else {
        out.push_back(line[i++]);
      }
    }
  }
  return out;
}

}  // namespace

ErpStatement ErpStatement::splice(std::string_view placeholder, std::string_view fragment) const {
  return splice(placeholder, fragment, fragment);
}

ErpStatement ErpStatement::splice(std::string_view placeholder, std::string_view mssql_fragment,
                                  std::string_view pg_fragment) const {
  ErpStatement out = *this;
  replace_marker(out.mssql, placeholder, mssql_fragment);
  replace_marker(out.pg, placeholder, pg_fragment);
  return out;
}

ErpStatement ErpStatement::without_clause(std::string_view clause) const {
  ErpStatement out = *this;
  // Each dialect is numbered on its own, so one parameter list fits both only if their parameters
  // first appear in the same order.
  out.mssql = renumber(drop_block(mssql, clause), "@p");
  out.pg = renumber(drop_block(pg, clause), "$");
  return out;
}

std::vector<ResultSet> ErpDb::query_batch(const std::vector<const ErpStatement*>& stmts, const Params& params) {
  std::vector<ResultSet> out;
  out.reserve(stmts.size());
  for (const auto* stmt : stmts) out.push_back(query(*stmt, params));
  return out;
}

PoolOptions erp_pool_options() { return PoolOptions{0, 32, std::chrono::seconds{0}, std::chrono::seconds{0}}; }

const ErpStatement& erp_statement(std::string_view name) {
  // Built once, on the first call, and never changed afterwards, so returned references stay valid
  // until static destruction.
  static const auto registry = build_registry();
  auto it = registry.find(name);
  if (it == registry.end() || it->second.mssql.empty() || it->second.pg.empty())
    throw DbError(fmt::format("ERP statement {} is missing or incomplete", name));
  return it->second;
}

}  // namespace korvel::db
