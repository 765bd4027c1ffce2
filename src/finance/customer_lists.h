#pragma once
// The ERP customer pickers of the front-end, both limited to the caller's
// markets: the accounts with book entries (GET /api/accounts) and the
// active customers with their attributes (GET /api/customer-list).
#include "authz/piyasa_filter.h"
#include "db/erp.h"
#include "db/erp_columns.h"

#include <string>
#include <string_view>
#include <vector>


namespace korvel::finance {

// The columns of the account list and of the customer list.
inline constexpr db::ErpColumn kAccountColumns[] = {
    {"AccountCode", db::ColumnClass::Text},
    {"AccountName", db::ColumnClass::Text},
};
inline constexpr db::ErpColumn kCustomerListColumns[] = {
    {"CurrAccTypeCode", db::ColumnClass::Integer},
    {"Cari_Kod", db::ColumnClass::Text},
    {"Cari_Ad", db::ColumnClass::Text},
    {"Musteri_Ana_Grubu", db::ColumnClass::Text},
    {"Piyasa", db::ColumnClass::Text},
    {"Musteri_Temsilcisi", db::ColumnClass::Text},
    {"Ulke", db::ColumnClass::Text},
    {"Doviz_Cinsi", db::ColumnClass::Text},
};

struct Account {
  std::string DisplayCode;  // "display_code"
  std::string AccountCode;  // "account_code": first 8 characters of the ERP code
  std::string AccountName;  // "account_name"
};

struct CustomerList {
  int64_t CurrAccTypeCode = 0;     // "CurrAccTypeCode"
  std::string Cari_Kod;            // "Cari_Kod"
  std::string Cari_Ad;             // "Cari_Ad"
  std::string Musteri_Ana_Grubu;   // "Musteri_Ana_Grubu"
  std::string Piyasa;              // "Piyasa"
  std::string Musteri_Temsilcisi;  // "Musteri_Temsilcisi"
  std::string Ulke;                // "Ulke"
  std::string Doviz_cinsi;         // "Doviz_Cinsi" (the key differs in one letter's case)
};

// "ABC1234" is shown as "ABC 1234": the first three bytes, a blank, the
// rest, trimmed; codes of three bytes or fewer unchanged.
std::string DisplayCode(std::string_view code);

// The caller's market condition as the customer list's statement is run
// with it: the statement differs between callers by this text alone.
std::string CustomerListCondition(const authz::CallerMarkets& markets);

// The lists within the caller's markets. Throw db::DbError ("MSSQL query
// error: ..." when the accounts statement fails).
std::vector<Account> GetAccounts(db::ErpDb& erp, const authz::CallerMarkets& markets);
std::vector<CustomerList> GetCustomerList(db::ErpDb& erp, const authz::CallerMarkets& markets);

// JSON arrays of the lists; null for an empty list, as the pickers expect.
std::string AccountsJson(const std::vector<Account>& list);
std::string CustomerListJson(const std::vector<CustomerList>& list);

}  // namespace korvel::finance
