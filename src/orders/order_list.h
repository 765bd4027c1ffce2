#pragma once
// The open wholesale orders of the caller's markets: the order list with
// its optional search, and the close-ready list (orders packed in full).
#include "auth/claims.h"
#include "authz/piyasa_cache.h"
#include "db/erp.h"
#include "db/erp_columns.h"
#include "db/result.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::db {
class PgPool;
}

namespace korvel::orders {

using db::ColumnClass;

// The columns ReadOrderListRow reads, of the order list and the close-ready list.
inline constexpr db::ErpColumn kOrderListColumns[] = {
    {"OrderHeaderID", ColumnClass::Text},        {"OrderNumber", ColumnClass::Text},
    {"OrderDate", ColumnClass::Text},            {"CurrAccCode", ColumnClass::Text},
    {"CurrAccDescription", ColumnClass::Text},   {"MusteriTemsilcisi", ColumnClass::Text},
    {"Piyasa", ColumnClass::Text},               {"CreditableConfirmedDate", ColumnClass::Text},
    {"DocCurrencyCode", ColumnClass::Text},      {"TotalAmount", ColumnClass::Decimal},
    {"TotalAmountUSD", ColumnClass::Decimal},    {"PackedAmount", ColumnClass::Decimal},
    {"PackedUSD", ColumnClass::Decimal},         {"PackedRatePct", ColumnClass::Decimal},
    {"IsCreditableConfirmed", ColumnClass::Bit}, {"Description", ColumnClass::Text},
    {"ExchangeRateUSD", ColumnClass::Decimal},   {"SortCreated", ColumnClass::Text},
};

// One row of the list; each JSON key equals the field name. The three US
// dollar figures are absent (null) when the ERP has no US dollar rate: the
// rate is then unknown, and so is every amount that would need it (all but
// those of orders kept in dollars).
struct OrderList {
  std::string OrderHeaderID;
  std::string OrderNumber;
  std::string OrderDate;
  std::string CurrAccCode;
  std::string CurrAccDescription;
  std::string MusteriTemsilcisi;
  std::string Piyasa;
  std::string CreditableConfirmedDate;
  bool IsCreditableConfirmed = false;
  std::string DocCurrencyCode;
  double TotalAmount = 0;
  std::optional<double> TotalAmountUSD;
  double PackedAmount = 0;
  std::optional<double> PackedUSD;
  double PackedRatePct = 0;
  std::string Description;
  std::optional<double> ExchangeRateUSD;
};

// The caller's market condition for order lists on column (by default the
// order list's own "UPPER(f2.CustomerAtt01)"): "1=1" for an administrator,
// "1=0" without markets, else an IN list of the upper-cased codes (read
// from the application database through the market cache, not from the
// request). Throws db::DbError "piyasa codes load error: ..." when the
// codes cannot be read.
std::string resolvePiyasaWhere(const auth::Claims& caller, db::PgPool& pg, authz::PiyasaCache& markets,
                               std::string_view column = "UPPER(f2.CustomerAtt01)");

// The search text of the order list and its export as a request sends it:
// blanks around it are dropped; empty means no search.
std::string OrderSearchText(std::string_view raw);
// The LIKE pattern of a search text: "%" around it, so "%" and "_" inside
// it act as wildcards.
std::string OrderSearchPattern(std::string_view search);

// Where a page of the order list starts: just after the row of this sort
// key, in the list's own order (creation time newest first, then the
// header identifier). created is the row's SortCreated text; empty for an
// order without a creation date.
struct OrderListKey {
  std::string created;
  std::string header_id;
};

// The page sizes a request may ask for.
inline constexpr int64_t kOrderListMaxLimit = 1000;

struct OrderListPage {
  int64_t limit = 0;                   // 1..kOrderListMaxLimit
  std::optional<OrderListKey> after;   // none: the first page
};

// A cursor is the base64url text of a row's sort key; clients pass it back
// unchanged. Decoding gives nullopt for anything that no row could have
// given (bad base64url, a malformed date or identifier), so that a forged
// or cut cursor is refused before it reaches the ERP.
std::string EncodeOrderListCursor(const OrderListKey& key);
std::optional<OrderListKey> DecodeOrderListCursor(std::string_view cursor);

// The sort key of one row of the order-list statement.
OrderListKey OrderListRowKey(const db::ResultSet& rs, const db::Row& row);

// The list statements, run; the search text (already trimmed) is used when
// not empty, as OrderSearchPattern makes it. With a page, the order list
// answers at most page.limit + 1 rows from page.after on: the extra row only
// tells that another page follows. Throw on a failed market look-up or
// statement.
db::ResultSet GetOrderList(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg, authz::PiyasaCache& markets,
                           std::string_view search, const std::optional<OrderListPage>& page = std::nullopt);
db::ResultSet GetOrderListCloseReady(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg,
                                     authz::PiyasaCache& markets, std::string_view search);

// One row of either statement. Throws db::DbError for a row that cannot be
// read (a missing order or confirmation date).
OrderList ReadOrderListRow(const db::ResultSet& rs, const db::Row& row);

// Without a dollar rate the statements answer 0 for every conversion they
// could not make; those figures are unknown and become absent. An order kept
// in dollars needs no rate and keeps its figures.
void ClearUnknownDollarFigures(std::string_view currency, const std::optional<double>& usd_rate,
                               std::optional<double>& total_usd, std::optional<double>& packed_usd);

// The rows as a JSON list ([] when empty).
std::string OrderListJson(const std::vector<OrderList>& rows);

}  // namespace korvel::orders
