/*
 * Checks the embedded ERP statement pairs against a live database without executing them. For each
 * name, check_erp_statements asks the describer which objects the database lacks, builds two cases
 * with erp_check_cases, has each one described and compares a read's columns with those its reader
 * declares. The placeholders are filled from the notes written in the SQL files, so the wording of
 * those notes is input to this code. A DbError fails just the statement it came from, and
 * erp_check_text and erp_check_json report the collected results.
 */
#include "db/erp_check.h"

#include "base/json_writer.h"
#include "db/erp_catalogue.h"
#include "db/erp_odbc.h"
#include "db/erp_sql_files.h"

#include <fmt/format.h>

#include <regex>
#include <set>
#include <sstream>

namespace korvel::db {
namespace {

// The text of the note that states a placeholder's forms, e.g. "-- The
// PIYASA_FILTER placeholder below stands for ...: 1=0 or f.CustomerAtt01 IN
// ('IST','ANK')."
std::string placeholder_note(const std::string& text, const std::string& name) {
  // The match stays within one line, so the marker or column that fill needs must stand on the
  // same line as the words "NAME placeholder".
  std::regex note("--[^\\n]*\\b" + name + " placeholder[^\\n]*");
  std::smatch m;
  return std::regex_search(text, m, note) ? m.str() : "";
}

// The column a note splices its condition on ("f.CustomerAtt01",
// "UPPER(f2.CustomerAtt01)"), before the given words.
std::string note_column(const std::string& note, const std::string& before) {
  // The before text is pasted into the pattern, so callers must escape its parentheses.
  // Parentheses in the character class let a wrapped column such as UPPER(f2.CustomerAtt01) match
  // whole.
  std::regex column("([A-Za-z0-9_.()]+) IN \\(" + before);
  std::smatch m;
  return std::regex_search(note, m, column) ? m.str(1) : "";
}

// "@p4,@p5" / "$4,$5" from first on; wrap makes "upper($4)" of a PostgreSQL marker.
std::pair<std::string, std::string> markers(size_t first, size_t count, bool upper_pg = false) {
  std::string mssql, pg;
  for (size_t i = 0; i < count; ++i) {
    if (i) mssql += ',', pg += ',';
    mssql += fmt::format("@p{}", first + i);
    pg += upper_pg ? fmt::format("upper(${})", first + i) : fmt::format("${}", first + i);
  }
  return {mssql, pg};
}

std::vector<std::string> placeholders(const std::string& text) {
  // The set yields each name once, however often the texts use it, and in alphabetical order.
  std::set<std::string> out;
  std::regex mark("\\{\\{([A-Z_]+)\\}\\}");
  for (std::sregex_iterator it(text.begin(), text.end(), mark), end; it != end; ++it) out.insert(it->str(1));
  return {out.begin(), out.end()};
}

std::vector<std::string> clauses(const std::string& text) {
  std::vector<std::string> out;
  // Only a "--[" at the start of a line opens a clause; the closing "--]" line does not match, so
  // each clause is listed once.
  std::regex mark("(^|\\n)--\\[([A-Za-z_]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), mark), end; it != end; ++it) out.push_back(it->str(2));
  return out;
}

// The statement with every placeholder in one of its two forms; the list
// parameters the form adds are appended to params.
ErpStatement fill(const ErpStatement& stmt, bool two_values, Params& params) {
  ErpStatement out = stmt;
  // Both dialects are searched, so a placeholder that stands in only one of them is filled as
  // well. The notes are read from the SQL Server text alone.
  for (const auto& name : placeholders(stmt.mssql + stmt.pg)) {
    std::string note = placeholder_note(stmt.mssql, name);
    if (name == "PIYASA_FILTER") {
      std::string column = note_column(note, "'IST','ANK'\\)");
      // Without a column in the note the two-value form falls back to 1=0, the same as the empty
      // form.
      out = out.splice(name, two_values && !column.empty() ? column + " IN ('IST','ANK')" : "1=0");
    } else if (name == "ACCOUNT_SCOPE") {
      std::string column = note_column(note, "the statement_scope_accounts subquery\\)");
      if (!two_values || column.empty()) {
        out = out.splice(name, "1=1");
      } else {
        // The subquery has a market placeholder of its own, which must be filled before its text
        // is spliced in, because the loop goes over the names found in the original statement
        // only.
        auto accounts = erp_statement("statement_scope_accounts").splice("PIYASA_FILTER", "f.CustomerAtt01 IN ('IST','ANK')");
        out = out.splice(name, fmt::format("{} IN (\n{}\n)", column, accounts.mssql),
                         fmt::format("{} IN (\n{}\n)", column, accounts.pg));
      }
    } else if (name == "ALL_KINDS") {
      out = out.splice(name, two_values ? "1=0" : "1=1");
    } else if (name == "PARISLEMLER" || name == "ORDER_NUMBERS") {
      // A list of parameters, numbered from the one the note names (@p4 / @p2).
      std::smatch first_marker;
      // Without a marker in the note the list is numbered after the parameters already present:
      // with three of them it starts at 4.
      size_t first = std::regex_search(note, first_marker, std::regex("@p(\\d+)")) ? std::stoul(first_marker.str(1))
                                                                                    : params.size() + 1;
      const bool numbers = name == "ORDER_NUMBERS";
      // An empty kind list is a legal form, but a list of order numbers has at least one entry.
      size_t count = two_values ? 2 : numbers ? 1 : 0;
      if (count == 0) {
        // An empty pair of parentheses after IN is a syntax error, so the empty list becomes one
        // empty literal.
        out = out.splice(name, "''");
        continue;
      }
      auto [mssql, pg] = markers(first, count, numbers);
      out = out.splice(name, mssql, pg);
      // A parameter's place in the vector is its number, so the vector must hold exactly first - 1
      // entries before the list is added. With first = 4, two bound parameters are padded to three
      // and five are cut to three; the two list values then become @p4 and @p5.
      params.resize(std::min(params.size(), first - 1));
      while (params.size() < first - 1) params.push_back(Param::str(""));
      for (size_t i = 0; i < count; ++i)
        params.push_back(Param::str(numbers ? fmt::format("1-WS-3-0000{}", i + 1) : std::string(i ? "TAHSILAT" : "SATIS")));
    } else {
      // A new placeholder in a SQL file fails its statement here until this function learns how to
      // fill it.
      throw DbError(fmt::format("the check does not know the placeholder {{{{{}}}}}", name));
    }
  }
  return out;
}

std::string first_keyword(std::string_view tsql) {
  // Blanks, semicolons and line comments may come in any mix before the keyword: "-- note", a new
  // line and ";merge into t" give "MERGE". A text of comments alone gives an empty string.
  size_t i = 0;
  while (i < tsql.size()) {
    if (std::isspace(static_cast<unsigned char>(tsql[i])) || tsql[i] == ';') {
      ++i;
    } else if (tsql.substr(i).starts_with("--")) {
      i = tsql.find('\n', i);
      if (i == std::string_view::npos) return "";
    } else {
      break;
    }
  }
  size_t j = i;
  while (j < tsql.size() && std::isalpha(static_cast<unsigned char>(tsql[j]))) ++j;
  std::string word(tsql.substr(i, j - i));
  for (auto& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// The highest $n of a PostgreSQL text outside its comment lines.
size_t highest_marker(const std::string& pg) {
  size_t highest = 0;
  // The digits are compared as numbers, so $10 ranks above $9. Comment lines are skipped because
  // the "-- params:" line and the notes name markers too; a text without markers gives 0.
  std::regex marker("\\$(\\d+)");
  std::istringstream lines(pg);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t") != std::string::npos && line.substr(line.find_first_not_of(" \t")).starts_with("--"))
      continue;
    for (std::sregex_iterator it(line.begin(), line.end(), marker), end; it != end; ++it)
      highest = std::max<size_t>(highest, std::stoul(it->str(1)));
  }
  return highest;
}

std::vector<std::string> statement_names() {
  // The set joins the two halves of a pair under one name. A name with only one half is still
  // listed, so erp_statement throws for it and the check reports it as failed.
  std::set<std::string> names;
  for (const auto& f : embedded_erp_sql_files()) {
    for (std::string_view suffix : {".mssql.sql", ".pg.sql"})
      if (f.name.ends_with(suffix)) names.emplace(f.name.substr(0, f.name.size() - suffix.size()));
  }
  return {names.begin(), names.end()};
}

class MssqlDescriber : public ErpDescriber {
 public:
  MssqlDescriber(const std::string& url, const Settings& settings)
      : erp_(url, settings.mssql_odbc_driver, settings.mssql_login_timeout_seconds) {}
  std::vector<DescribedColumn> describe(const ErpCheckCase& c, bool write) override {
    if (write) {
      // The parameters are declared inside the batch text, so none are bound to the request
      // itself. A compile error comes back as a DbError from query.
      erp_.query(ErpStatement{c.stmt.name, noexec_compile_batch(c.stmt.mssql, c.params), ""}, {}, kLimit);
      return {};
    }
    auto rs = erp_.query(ErpStatement{c.stmt.name, describe_first_result_set_call(c.stmt.mssql, c.params), ""}, {}, kLimit);
    // Columns are found by name, so the order in which the procedure returns them does not matter.
    auto at = [&rs](std::string_view column) {
      for (size_t i = 0; i < rs.columns.size(); ++i)
        if (rs.columns[i] == column) return i;
      throw DbError(fmt::format("sp_describe_first_result_set gave no column {}", column));
    };
    size_t hidden = at("is_hidden"), name = at("name"), type = at("system_type_name");
    std::vector<DescribedColumn> out;
    for (const auto& row : rs.rows) {
      // Hidden columns are not part of the result a reader receives, so they must not enter the
      // comparison.
      if (row.boolean(hidden)) continue;
      std::string type_name = row.text(type);
      out.push_back({row.text(name), type_name, mssql_column_class(type_name)});
    }
    return out;
  }

  std::vector<std::string> missing_objects(const ErpStatement& stmt) override {
    // The server's catalogue is fetched on the first call and reused for the later statements.
    // server_ is set only after the query succeeds, so after a failed query the next statement
    // asks again.
    if (!server_) {
      catalogue_ = ParseErpCatalogue(ErpCatalogueJson());
      auto rs = erp_.query(ErpStatement{"catalogue", server_catalogue_query(catalogue_), ""}, {}, kLimit);
      server_.emplace();
      for (const auto& row : rs.rows) server_->push_back({row.text(0), row.text(1), row.text(2), row.text(3)});
    }
    return missing_on_server(stmt.mssql, catalogue_, *server_);
  }

 private:
  static constexpr std::chrono::seconds kLimit{60};
  std::vector<ErpObject> catalogue_;
  std::optional<std::vector<ServerColumn>> server_;
  OdbcErpDb erp_;
};

}  // namespace

// The write flag is not needed here: preparing a statement does not run it, so reads and writes
// take the same path.
std::vector<DescribedColumn> PgErpDescriber::describe(const ErpCheckCase& c, bool) {
  std::vector<DescribedColumn> out;
  for (const auto& [name, oid] : conn_.describe(c.stmt.pg).columns)
    out.push_back({name, fmt::format("oid {}", oid), pg_column_class(oid)});
  return out;
}

Params listed_params(const ErpStatement& stmt) {
  Params out;
  std::smatch line;
  if (!std::regex_search(stmt.mssql, line, std::regex("--\\s*params:([^\\n]*)"))) return out;
  std::string body = line.str(1);
  // The parameters follow the order of the line; the $n numbers are matched but not read. "$1=@p1
  // $2=@Code" gives an unnamed parameter and then one named Code.
  std::regex item("\\$\\d+=@(\\w+)");
  for (std::sregex_iterator it(body.begin(), body.end(), item), end; it != end; ++it) {
    std::string name = it->str(1);
    bool positional = std::regex_match(name, std::regex("p\\d+"));
    out.push_back(positional ? Param::str("") : Param::str("").named(name));
  }
  return out;
}

std::vector<ErpCheckCase> erp_check_cases(const ErpStatement& stmt, const Params& bound) {
  std::vector<ErpCheckCase> out;
  for (bool two_values : {false, true}) {
    // Each case starts from its own copy of bound, so the list values fill adds to one case do not
    // reach the other.
    ErpCheckCase c{two_values ? "two-value lists, optional clauses left out" : "empty lists, all clauses", {}, bound};
    c.stmt = fill(stmt, two_values, c.params);
    if (two_values) {
      // Clauses are taken out only after fill, because the notes give marker numbers of the full
      // statement and without_clause renumbers what remains. If five parameters were bound and the
      // highest marker left is $3, three are kept.
      auto optional = clauses(c.stmt.mssql);
      for (const auto& clause : optional) c.stmt = c.stmt.without_clause(clause);
      // The parameters of the clauses left out go with them (the rest are
      // renumbered from 1), as the service binds none for them.
      if (!optional.empty()) c.params.resize(std::min(c.params.size(), highest_marker(c.stmt.pg)));
    }
    out.push_back(std::move(c));
  }
  return out;
}

bool is_erp_write(std::string_view tsql) {
  // Only the first keyword decides; its case does not matter, since first_keyword returns it in
  // capitals.
  auto word = first_keyword(tsql);
  return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE";
}

std::string describe_first_result_set_call(const std::string& tsql, const Params& params) {
  // The statement travels as a string literal inside another statement, so its quotes have to pass
  // through tsql_quoted.
  std::string call = fmt::format("EXEC sp_describe_first_result_set @tsql = N'{}'", tsql_quoted(tsql));
  if (!params.empty()) call += fmt::format(", @params = N'{}'", tsql_parameter_declarations(params));
  return call;
}

std::string noexec_compile_batch(const std::string& tsql, const Params& params) {
  // The parameters become variables of the batch; under NOEXEC nothing of it
  // runs (no sequence value drawn, no lock taken, no row changed), yet every
  // statement is compiled. NOEXEC OFF is the one statement it still runs.
  std::string batch = "SET NOEXEC ON;\n";
  if (!params.empty()) batch += fmt::format("DECLARE {};\n", tsql_parameter_declarations(params));
  // The new line before the semicolon keeps a line comment at the end of the text from swallowing
  // it, and MERGE requires that semicolon. Without NOEXEC OFF the session would go on compiling
  // later statements without running them.
  return batch + tsql + "\n;\nSET NOEXEC OFF;";
}

std::unique_ptr<ErpDescriber> open_erp_describer(const std::string& url, const Settings& settings) {
  if (url.starts_with("sqlserver://")) return std::make_unique<MssqlDescriber>(url, settings);
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) return std::make_unique<PgErpDescriber>(url);
  throw DbError("MSSQL_CONN must start with sqlserver:// or postgresql://");
}

std::vector<ErpCheckResult> check_erp_statements(ErpDescriber& erp, const std::vector<ErpReader>& readers,
                                                 const std::map<std::string, Params, std::less<>>& bound) {
  std::vector<ErpCheckResult> out;
  for (const auto& name : statement_names()) {
    ErpCheckResult r{name};
    const ErpReader* reader = nullptr;
    for (const auto& candidate : readers)
      if (candidate.statement == name) reader = &candidate;
    r.columns_compared = reader != nullptr;
    try {
      const ErpStatement& stmt = erp_statement(name);
      auto it = bound.find(name);
      const bool write = is_erp_write(stmt.mssql);
      // Absent objects are looked up before anything is described, and all of them are joined into
      // one reason, so a single run shows the whole list.
      if (auto missing = erp.missing_objects(stmt); !missing.empty()) {
        std::string reason;
        for (const auto& m : missing) reason += (reason.empty() ? "" : "; ") + m;
        throw DbError(reason);
      }
      for (const auto& c : erp_check_cases(stmt, it != bound.end() ? it->second : listed_params(stmt))) {
        std::vector<DescribedColumn> columns;
        try {
          columns = erp.describe(c, write);
        } catch (const DbError& e) {
          // The label tells which form failed, as in "empty lists, all clauses: ...". The first
          // failing case ends the statement, so the second form is then not tried.
          throw DbError(fmt::format("{}: {}", c.label, e.what()));
        }
        // A write is compiled without returning columns, so comparing it with a reader would give
        // a false mismatch.
        if (reader && !write) {
          if (auto mismatch = column_mismatch(reader->columns, columns))
            throw DbError(fmt::format("{}: {}", c.label, *mismatch));
        }
      }
    } catch (const DbError& e) {
      // The failure is stored in the result and the loop goes on, so one bad statement does not
      // hide the state of the others.
      r.ok = false;
      r.reason = e.what();
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::string erp_check_text(const std::vector<ErpCheckResult>& results) {
  std::string out;
  size_t failed = 0;
  for (const auto& r : results) {
    if (r.ok)
      out += fmt::format("✔ {}{}\n", r.statement, r.columns_compared ? "" : " (compiled only: no declared reader)");
    else
      out += fmt::format("✘ {}: {}\n", r.statement, r.reason), ++failed;
  }
  // Passed is derived from the total: five results with two failures give "3 passed, 2 failed".
  return out + fmt::format("{} passed, {} failed\n", results.size() - failed, failed);
}

std::string erp_check_json(const std::vector<ErpCheckResult>& results) {
  json::Writer w;
  size_t failed = 0;
  w.begin_object().key("statements").begin_array();
  for (const auto& r : results) {
    failed += r.ok ? 0 : 1;
    w.begin_object()
        .key("name").string(r.statement)
        .key("ok").boolean(r.ok)
        .key("columns_compared").boolean(r.columns_compared)
        .key("reason").string(r.reason)
        .end_object();
  }
  w.end_array();
  w.key("passed").integer(static_cast<int64_t>(results.size() - failed)).key("failed").integer(static_cast<int64_t>(failed));
  w.end_object();
  return std::move(w).finish();
}

}  // namespace korvel::db
