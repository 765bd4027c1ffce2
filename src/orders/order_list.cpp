/*
 * Builds and runs the order-list statements and turns their rows into records, page cursors and
 * JSON. GetOrderList and GetOrderListCloseReady both go through run_list, which splices in the
 * market condition of resolvePiyasaWhere and drops the clauses a request doesn't use.
 * ReadOrderListRow then maps a result row to an OrderList, and OrderListJson writes the records
 * out. For paging, OrderListRowKey and EncodeOrderListCursor make the cursor from a row, and
 * DecodeOrderListCursor checks it on the way back before run_list binds it. The functions keep no
 * state between calls; the market codes come through the cache the caller passes in.
 */
#include "orders/order_list.h"

#include "auth/token.h"
#include "authz/piyasa_cache.h"
#include "authz/piyasa_filter.h"
#include "base/json_writer.h"
#include "base/utf8.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "orders/order_params.h"
#include "orders/order_step.h"

#include <fmt/format.h>

#include <chrono>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

// Removes each optional clause together with its parameters, so the placeholders left in the
// statement always match params in number and order. A first page of 50 without a search binds
// just 51; a later page with a search binds 51, the pattern, the creation time and the identifier.
db::ResultSet run_list(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg, authz::PiyasaCache& markets,
                       std::string_view search, bool close_ready, const std::optional<OrderListPage>& page) {
  db::ErpStatement stmt =
      db::erp_statement(sql::erp::order_list).splice("PIYASA_FILTER", resolvePiyasaWhere(caller, pg, markets));
  if (!close_ready) stmt = stmt.without_clause("close_ready");
  // The parameters in the order the statement names them: page size,
  // search, cursor.
  db::Params params;
  if (page) params.push_back(db::Param::i64(page->limit + 1));
  else stmt = stmt.without_clause("page");
  if (search.empty()) {
    stmt = stmt.without_clause("search");
  } else {
    params.push_back(db::Param::str(OrderSearchPattern(search)));
  }
  // The creation time and identifier go in as a pair, because the time alone can't separate orders
  // created at the same moment. An empty time is bound as NULL, since it stands for an order
  // without a creation date and not for a date text.
  if (page && page->after) {
    const auto& key = *page->after;
    params.push_back(key.created.empty() ? db::Param::null() : db::Param::str(key.created));
    params.push_back(db::Param::str(key.header_id));
  } else {
    stmt = stmt.without_clause("after");
  }
  return erp.query(stmt, params);
}

// The bounds test comes first, so a text that is too short gives false instead of being read past
// its end.
bool digits(std::string_view s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Does no checking of its own: the range must already have passed digits. valid_created passes at
// most four digits, so the int can't overflow.
int number(std::string_view s, size_t from, size_t count) {
  int n = 0;
  for (size_t i = from; i < from + count; ++i) n = n * 10 + (s[i] - '0');
  return n;
}

// "YYYY-MM-DDTHH:MM:SS" with up to seven fraction digits, a real day and
// time: what SQL Server's style 126 and the stand-in's SortCreated give.
bool valid_created(std::string_view s) {
  // The length test must stay first, as the fixed positions up to 18 are indexed directly after
  // it.
  if (s.size() < 19 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2) ||
      s[10] != 'T' || !digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2))
    return false;
  // 19 characters means no fraction. Otherwise the length must be 21 to 27: a point and one to
  // seven digits, so "2024-03-05T10:20:30." with its bare point is refused and
  // "2024-03-05T10:20:30.5" passes.
  if (s.size() > 19 && (s[19] != '.' || s.size() < 21 || s.size() > 27 || !digits(s, 20, s.size() - 20))) return false;
  std::chrono::year_month_day day{std::chrono::year{number(s, 0, 4)},
                                  std::chrono::month{static_cast<unsigned>(number(s, 5, 2))},
                                  std::chrono::day{static_cast<unsigned>(number(s, 8, 2))}};
  // ok() applies the calendar, leap years included: 2024-02-29 passes and 2023-02-29 doesn't. A
  // seconds value of 60 is refused.
  return day.ok() && number(s, 11, 2) < 24 && number(s, 14, 2) < 60 && number(s, 17, 2) < 60;
}

}  // namespace

std::string OrderSearchText(std::string_view raw) { return std::string(text::trim_space(raw)); }

std::string OrderSearchPattern(std::string_view search) { return fmt::format("%{}%", search); }

std::string EncodeOrderListCursor(const OrderListKey& key) {
  return auth::base64url_encode(key.created + "|" + key.header_id);
}

std::optional<OrderListKey> DecodeOrderListCursor(std::string_view cursor) {
  auto text = auth::base64url_decode(cursor);
  if (!text) return std::nullopt;
  // Splitting at the first bar is enough: a valid creation time has none, and a further bar would
  // end up in header_id, where the identifier check refuses it.
  size_t bar = text->find('|');
  if (bar == std::string::npos) return std::nullopt;
  OrderListKey key{text->substr(0, bar), text->substr(bar + 1)};
  // An empty creation time is let through, because EncodeOrderListCursor writes one for an undated
  // order, as "|" followed by the identifier.
  if (!key.created.empty() && !valid_created(key.created)) return std::nullopt;
  // The identifier exactly as a row gives it: 36 characters with hyphens.
  if (key.header_id.size() != 36 || !ParseUUID(key.header_id)) return std::nullopt;
  return key;
}

OrderListKey OrderListRowKey(const db::ResultSet& rs, const db::Row& row) {
  return {db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "SortCreated")),
          db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "OrderHeaderID"))};
}

std::string resolvePiyasaWhere(const auth::Claims& caller, db::PgPool& pg, authz::PiyasaCache& markets,
                               std::string_view column) {
  // An administrator is answered before the look-up, so a failure to read market codes can't
  // affect that caller.
  if (caller.IsAdmin()) return "1=1";
  auto codes = OrderStep("piyasa codes load error: ", [&] { return markets.Get(pg, caller.ID); });
  return authz::BuildINClause(column, codes);
}

db::ResultSet GetOrderList(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg, authz::PiyasaCache& markets,
                           std::string_view search, const std::optional<OrderListPage>& page) {
  return run_list(caller, erp, pg, markets, search, false, page);
}

db::ResultSet GetOrderListCloseReady(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg,
                                     authz::PiyasaCache& markets, std::string_view search) {
  // Passing no page drops both the "page" and "after" clauses, so this list comes back whole.
  return run_list(caller, erp, pg, markets, search, true, std::nullopt);
}

OrderList ReadOrderListRow(const db::ResultSet& rs, const db::Row& row) {
  OrderList o;
  o.OrderHeaderID = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "OrderHeaderID"));
  o.OrderNumber = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "OrderNumber"));
  o.OrderDate = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "OrderDate"));
  o.CurrAccCode = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "CurrAccCode"));
  o.CurrAccDescription = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "CurrAccDescription"));
  o.MusteriTemsilcisi = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "MusteriTemsilcisi"));
  o.Piyasa = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "Piyasa"));
  o.CreditableConfirmedDate = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "CreditableConfirmedDate"));
  o.DocCurrencyCode = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "DocCurrencyCode"));
  o.TotalAmount = db::FloatOrZero(rs, row, db::column_at(kOrderListColumns, "TotalAmount"));
  o.TotalAmountUSD = db::FloatOrZero(rs, row, db::column_at(kOrderListColumns, "TotalAmountUSD"));
  o.PackedAmount = db::FloatOrZero(rs, row, db::column_at(kOrderListColumns, "PackedAmount"));
  o.PackedUSD = db::FloatOrZero(rs, row, db::column_at(kOrderListColumns, "PackedUSD"));
  o.PackedRatePct = db::FloatOrZero(rs, row, db::column_at(kOrderListColumns, "PackedRatePct"));
  o.IsCreditableConfirmed = db::BoolOrFalse(rs, row, db::column_at(kOrderListColumns, "IsCreditableConfirmed"));
  o.Description = db::TextOrEmpty(rs, row, db::column_at(kOrderListColumns, "Description"));
  // Read as an optional, not through FloatOrZero, so that a missing rate stays distinct from 0.
  // The next call depends on that, and on the currency and both dollar amounts having been filled
  // in already.
  o.ExchangeRateUSD = row.opt_f64(db::column_at(kOrderListColumns, "ExchangeRateUSD"));
  ClearUnknownDollarFigures(o.DocCurrencyCode, o.ExchangeRateUSD, o.TotalAmountUSD, o.PackedUSD);
  return o;
}

void ClearUnknownDollarFigures(std::string_view currency, const std::optional<double>& usd_rate,
                               std::optional<double>& total_usd, std::optional<double>& packed_usd) {
  // With no rate, an order in EUR loses its two dollar amounts, while one in USD keeps them. With
  // a rate present nothing changes, so a real 0 stays 0.
  if (usd_rate || currency == "USD") return;
  total_usd.reset();
  packed_usd.reset();
}

// About what one order takes in the list's JSON: its fixed keys and figures
// and texts of common length.
constexpr size_t kBytesPerOrder = 560;

std::string OrderListJson(const std::vector<OrderList>& rows) {
  // Returns the writer so that the chain can go on after a value that may be null. An absent
  // figure is written as null and its key stays, so clients see the same keys for each order.
  auto opt = [](json::Writer& w, const std::optional<double>& v) -> json::Writer& {
    return v ? w.number(*v) : w.null();
  };
  json::Writer w;
  // Only a size estimate, to spare regrowth on long lists: 100 orders reserve 56002 bytes, the
  // last 2 for the brackets. Longer texts still fit, as the buffer can grow.
  w.reserve(rows.size() * kBytesPerOrder + 2);
  w.begin_array();
  for (const auto& o : rows) {
    w.begin_object()
        .key("OrderHeaderID").string(o.OrderHeaderID)
        .key("OrderNumber").string(o.OrderNumber)
        .key("OrderDate").string(o.OrderDate)
        .key("CurrAccCode").string(o.CurrAccCode)
        .key("CurrAccDescription").string(o.CurrAccDescription)
        .key("MusteriTemsilcisi").string(o.MusteriTemsilcisi)
        .key("Piyasa").string(o.Piyasa)
        .key("CreditableConfirmedDate").string(o.CreditableConfirmedDate)
        .key("IsCreditableConfirmed").boolean(o.IsCreditableConfirmed)
        .key("DocCurrencyCode").string(o.DocCurrencyCode)
        .key("TotalAmount").number(o.TotalAmount)
        .key("TotalAmountUSD");
    // The chain above stops right after the "TotalAmountUSD" key, so the value written here must
    // come next. The same holds for "PackedUSD" and "ExchangeRateUSD" below.
    opt(w, o.TotalAmountUSD).key("PackedAmount").number(o.PackedAmount).key("PackedUSD");
    opt(w, o.PackedUSD).key("PackedRatePct").number(o.PackedRatePct).key("Description").string(o.Description);
    w.key("ExchangeRateUSD");
    opt(w, o.ExchangeRateUSD).end_object();
  }
  w.end_array();
  return std::move(w).finish();
}

}  // namespace korvel::orders
