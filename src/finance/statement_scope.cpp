/*
 * Limits statement queries to the accounts a caller may see by filling markers in their SQL text.
 * StatementAccountScope builds the scope once from the caller's markets; ScopeHasAccount and
 * WithAccountScope then apply it, and both test its all flag first. The SQL Server and PostgreSQL
 * texts of a statement are filled side by side and must stay equivalent.
 */
#include "finance/statement_scope.h"


#include <fmt/format.h>

#include <algorithm>
#include "sql/statements.h"

namespace korvel::finance {
namespace {

void replace_all(std::string& text, std::string_view marker, std::string_view fragment) {
  // The search resumes after the inserted fragment, so a marker inside the fragment is not
  // replaced again and the loop ends.
  for (size_t pos = text.find(marker); pos != std::string::npos; pos = text.find(marker, pos + fragment.size()))
    text.replace(pos, marker.size(), fragment);
}

}  // namespace

AccountScope StatementAccountScope(const authz::CallerMarkets& markets) {
  AccountScope scope;
  scope.all = markets.is_admin;
  // For an administrator the filter and subquery stay empty; they must not be used without
  // checking all.
  if (!scope.all) {
    scope.market_filter = authz::BuildMSSQLPiyasaFilter(markets, "f.CustomerAtt01");
    scope.accounts = db::erp_statement(sql::erp::statement_scope_accounts).splice("PIYASA_FILTER", scope.market_filter);
  }
  return scope;
}

bool ScopeHasAccount(db::ErpDb& erp, const AccountScope& scope, const std::string& pattern) {
  // True here means no restriction, not that a matching account exists.
  if (scope.all) return true;
  auto check = db::erp_statement(sql::erp::statement_scope_check).splice("PIYASA_FILTER", scope.market_filter);
  return !erp.query(check, {db::Param::str(pattern)}).rows.empty();
}

db::ErpStatement WithAccountScope(const db::ErpStatement& stmt, const AccountScope& scope, std::string_view column) {
  if (scope.all) return stmt.splice("ACCOUNT_SCOPE", "1=1");
  db::ErpStatement out = stmt;
  replace_all(out.mssql, "{{ACCOUNT_SCOPE}}", fmt::format("{} IN (\n{}\n)", column, scope.accounts.mssql));
  replace_all(out.pg, "{{ACCOUNT_SCOPE}}", fmt::format("{} IN (\n{}\n)", column, scope.accounts.pg));
  return out;
}

db::ErpStatement WithParamList(const db::ErpStatement& stmt, std::string_view placeholder, size_t first, size_t count) {
  std::string mssql, pg;
  for (size_t i = 0; i < count; ++i) {
    if (i) mssql += ",", pg += ",";
    mssql += fmt::format("@p{}", first + i);
    pg += fmt::format("${}", first + i);
  }
  // An IN list without items is not valid SQL, so one literal stands in for it.
  if (count == 0) mssql = pg = "''";
  db::ErpStatement out = stmt;
  // Format braces are written doubled: the result for PARISLEMLER is {{PARISLEMLER}}.
  std::string marker = fmt::format("{{{{{}}}}}", placeholder);
  replace_all(out.mssql, marker, mssql);
  replace_all(out.pg, marker, pg);
  return out;
}

std::string NormalizeAccountCode(std::string_view code) {
  bool has_digit = std::any_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (code.size() == 7 && has_digit) return fmt::format("{} {}", code.substr(0, 3), code.substr(3));
  return std::string(code);
}

}  // namespace korvel::finance
