/*
 * Runs the order list and the close-ready list from one shared statement, limited to the caller's
 * markets, and turns the rows into JSON. The statement is fitted to the request by splicing in the
 * market condition and dropping the clauses that are not wanted. ReadOrderListRow converts a row
 * and removes dollar figures that rest on an unknown rate; OrderListJson then writes those as
 * null.
 */
#include "orders/order_list.h"

#include "authz/piyasa_cache.h"
#include "authz/piyasa_filter.h"
#include "base/json_writer.h"
#include "db/pg.h"
#include "db/row_scan.h"
#include "orders/order_step.h"

#include <fmt/format.h>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

db::ResultSet run_list(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg, authz::PiyasaCache& markets,
                       std::string_view search, bool close_ready) {
  // The market condition becomes part of the SQL text, while the search text further down travels
  // as a parameter. The default column is used, so the statement must keep the alias f2.
  db::ErpStatement stmt =
      db::erp_statement(sql::erp::order_list).splice("PIYASA_FILTER", resolvePiyasaWhere(caller, pg, markets));
  // The close-ready list is the same statement with this clause left in; the plain list removes
  // it.
  if (!close_ready) stmt = stmt.without_clause("close_ready");
  db::Params params;
  if (search.empty()) {
    // The clause goes together with its parameter: without a search, params stays empty. A search
    // for "abc" is sent as "%abc%".
    stmt = stmt.without_clause("search");
  } else {
    params.push_back(db::Param::str(fmt::format("%{}%", search)));
  }
  return erp.query(stmt, params);
}

}  // namespace

std::string resolvePiyasaWhere(const auth::Claims& caller, db::PgPool& pg, authz::PiyasaCache& markets,
                               std::string_view column) {
  // An administrator returns before the cache is asked, so this path needs no market codes. A
  // condition that is true for every row keeps the spliced statement valid.
  if (caller.IsAdmin()) return "1=1";
  auto codes = OrderStep("piyasa codes load error: ", [&] { return markets.Get(pg, caller.ID); });
  return authz::BuildINClause(column, codes);
}

db::ResultSet GetOrderList(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg, authz::PiyasaCache& markets,
                           std::string_view search) {
  return run_list(caller, erp, pg, markets, search, false);
}

db::ResultSet GetOrderListCloseReady(const auth::Claims& caller, db::ErpDb& erp, db::PgPool& pg,
                                     authz::PiyasaCache& markets, std::string_view search) {
  return run_list(caller, erp, pg, markets, search, true);
}

// Positions come from kOrderListColumns, so the statement's select list must follow that table:
// OrderHeaderID is cell 0, TotalAmountUSD cell 10, ExchangeRateUSD cell 16.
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
  // Read as an optional, unlike the amounts above: a NULL rate must stay distinct from 0, because
  // the next call decides by its absence.
  o.ExchangeRateUSD = row.opt_f64(db::column_at(kOrderListColumns, "ExchangeRateUSD"));
  // Must come after the currency, the rate and both dollar amounts are set, since it tests the
  // first two and clears the others.
  ClearUnknownDollarFigures(o.DocCurrencyCode, o.ExchangeRateUSD, o.TotalAmountUSD, o.PackedUSD);
  return o;
}

void ClearUnknownDollarFigures(std::string_view currency, const std::optional<double>& usd_rate,
                               std::optional<double>& total_usd, std::optional<double>& packed_usd) {
  // With no rate, a "EUR" order loses both dollar figures and a "USD" order keeps them. The code
  // is compared exactly, and a rate that is present counts as known whatever its value.
  if (usd_rate || currency == "USD") return;
  total_usd.reset();
  packed_usd.reset();
}

// About what one order takes in the list's JSON: its fixed keys and figures
// and texts of common length.
constexpr size_t kBytesPerOrder = 560;

std::string OrderListJson(const std::vector<OrderList>& rows) {
  // Writes a number or null and hands the writer back, so that the key chain can go on after it.
  auto opt = [](json::Writer& w, const std::optional<double>& v) -> json::Writer& {
    return v ? w.number(*v) : w.null();
  };
  json::Writer w;
  // One allocation up front for the expected size, plus 2 bytes for the brackets: 100 orders
  // reserve 56002 bytes. It is an estimate, not a limit on the text.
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
    // The chain is split at the optional figures: the key written last must be the one whose value
    // opt supplies, so keep each such key directly before its call.
    opt(w, o.TotalAmountUSD).key("PackedAmount").number(o.PackedAmount).key("PackedUSD");
    opt(w, o.PackedUSD).key("PackedRatePct").number(o.PackedRatePct).key("Description").string(o.Description);
    w.key("ExchangeRateUSD");
    opt(w, o.ExchangeRateUSD).end_object();
  }
  w.end_array();
  return std::move(w).finish();
}

}  // namespace korvel::orders
