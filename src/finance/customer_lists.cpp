/*
 * Runs the two ERP picker statements and turns their rows first into structs, then into JSON. The
 * caller's market condition is spliced into each statement's text, so the rows are limited by the
 * database and not filtered here. Cells are fetched through the column tables in the header, which
 * therefore have to change together with the statements. The list functions return plain vectors;
 * writing the JSON is a separate step, which lets the cache keep the finished text.
 */
#include "finance/customer_lists.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "sql/statements.h"

#include <fmt/format.h>

namespace korvel::finance {
namespace {

// The statement with the caller's market condition on column spliced in.
// The condition holds only the code's column name and the caller's codes
// as quoted literals, never request input.
db::ErpStatement scoped_statement(std::string_view name, const std::string& filter) {
  return db::erp_statement(name).splice("PIYASA_FILTER", filter);
}

// Picks the dialect's text for the log line; erp.query is given the whole statement instead.
const std::string& text_run(const db::ErpDb& erp, const db::ErpStatement& stmt) {
  return erp.dialect() == db::ErpDialect::SqlServer ? stmt.mssql : stmt.pg;
}

std::string_view trim(std::string_view s) { return text::trim_space(s); }

}  // namespace

// Trimming matters when the rest is blank: "ABC " has four bytes, becomes "ABC" with two blanks
// and is returned as "ABC".
std::string DisplayCode(std::string_view code) {
  if (code.size() <= 3) return std::string(code);
  std::string spaced = fmt::format("{} {}", code.substr(0, 3), code.substr(3));
  return std::string(trim(spaced));
}

std::vector<Account> GetAccounts(db::ErpDb& erp, const authz::CallerMarkets& markets) {
  // The condition names the alias f2, which the accounts statement has to define; the customer
  // list uses f.
  std::string filter = authz::BuildMSSQLPiyasaFilter(markets, "f2.CustomerAtt01");
  auto stmt = scoped_statement(sql::erp::accounts_list, filter);
  logging::logf("🔎 ACCOUNT PIYASA FILTER = {}", filter);
  logging::logf("🔎 ACCOUNT QUERY = {}", text_run(erp, stmt));

  db::ResultSet rs;
  // The route logs the failure; the prefix tells the statement's failure
  // from one of reading its rows.
  try {
    rs = erp.query(stmt, {});
  } catch (const std::exception& e) {
    // Any std::exception from the query leaves as db::DbError, with the same prefix on both
    // dialects.
    throw db::DbError(std::string("MSSQL query error: ") + e.what());
  }
  std::vector<Account> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    Account a;
    a.AccountCode = row.text(db::column_at(kAccountColumns, "AccountCode"));
    a.AccountName = row.text(db::column_at(kAccountColumns, "AccountName"));
    a.DisplayCode = DisplayCode(a.AccountCode);
    out.push_back(std::move(a));
  }
  return out;
}

// The cache key and the statement both take their text from here, so they cannot drift apart.
// Another part of the statement that varied by caller would have to enter the key too, or callers
// would share the wrong list.
std::string CustomerListCondition(const authz::CallerMarkets& markets) {
  return authz::BuildMSSQLPiyasaFilter(markets, "f.CustomerAtt01");
}

std::vector<CustomerList> GetCustomerList(db::ErpDb& erp, const authz::CallerMarkets& markets) {
  auto stmt = scoped_statement(sql::erp::customer_list, CustomerListCondition(markets));
  auto rs = erp.query(stmt, {});
  std::vector<CustomerList> out;
  out.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    // The values fill CustomerList by position, so they must follow the order of its members: two
    // swapped text columns would still compile.
    out.push_back(CustomerList{row.int64(db::column_at(kCustomerListColumns, "CurrAccTypeCode")), row.text(db::column_at(kCustomerListColumns, "Cari_Kod")), row.text(db::column_at(kCustomerListColumns, "Cari_Ad")), row.text(db::column_at(kCustomerListColumns, "Musteri_Ana_Grubu")), row.text(db::column_at(kCustomerListColumns, "Piyasa")), row.text(db::column_at(kCustomerListColumns, "Musteri_Temsilcisi")),
                               row.text(db::column_at(kCustomerListColumns, "Ulke")), row.text(db::column_at(kCustomerListColumns, "Doviz_Cinsi"))});
  }
  return out;
}

std::string AccountsJson(const std::vector<Account>& list) {
  json::Writer w;
  // Decided before begin_array, since an opened array could only end as [] and not as null.
  if (list.empty()) {
    w.null();
    return std::move(w).finish();
  }
  w.begin_array();
  for (const auto& a : list) {
    w.begin_object()
        .key("display_code").string(a.DisplayCode)
        .key("account_code").string(a.AccountCode)
        .key("account_name").string(a.AccountName)
        .end_object();
  }
  w.end_array();
  return std::move(w).finish();
}

std::string CustomerListJson(const std::vector<CustomerList>& list) {
  json::Writer w;
  if (list.empty()) {
    w.null();
    return std::move(w).finish();
  }
  w.begin_array();
  for (const auto& c : list) {
    w.begin_object()
        .key("CurrAccTypeCode").integer(c.CurrAccTypeCode)
        .key("Cari_Kod").string(c.Cari_Kod)
        .key("Cari_Ad").string(c.Cari_Ad)
        .key("Musteri_Ana_Grubu").string(c.Musteri_Ana_Grubu)
        .key("Piyasa").string(c.Piyasa)
        .key("Musteri_Temsilcisi").string(c.Musteri_Temsilcisi)
        .key("Ulke").string(c.Ulke)
        .key("Doviz_Cinsi").string(c.Doviz_cinsi)
        .end_object();
  }
  w.end_array();
  return std::move(w).finish();
}

}  // namespace korvel::finance
