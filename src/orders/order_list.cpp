#include "orders/order_list.h"

#include "auth/claims.h"
#include "authz/piyasa_scope.h"
#include "base/json_writer.h"
#include "db/pg.h"

#include <fmt/format.h>

namespace korvel::orders {
namespace {

// Column positions of the list statement.
enum Col : size_t {
  kOrderHeaderID, kOrderNumber, kOrderDate, kCurrAccCode, kCurrAccDescription, kMusteriTemsilcisi, kPiyasa,
  kCreditableConfirmedDate, kDocCurrencyCode, kTotalAmount, kTotalAmountUSD, kPackedAmount, kPackedUSD,
  kPackedRatePct, kIsCreditableConfirmed, kDescription, kExchangeRateUSD,
};

constexpr const char* kColumnNames[] = {
    "OrderHeaderID", "OrderNumber", "OrderDate", "CurrAccCode", "CurrAccDescription", "MusteriTemsilcisi",
    "Piyasa", "CreditableConfirmedDate", "DocCurrencyCode", "TotalAmount", "TotalAmountUSD", "PackedAmount",
    "PackedUSD", "PackedRatePct", "IsCreditableConfirmed", "Description", "ExchangeRateUSD",
};

void require_value(const db::Row& row, size_t i) {
  if (row.is_null(i))
    throw db::DbError(fmt::format("converting NULL in column {} ({}) is unsupported", i, kColumnNames[i]));
}

std::string text(const db::Row& row, size_t i) {
  require_value(row, i);
  return row.text(i);
}

double number(const db::Row& row, size_t i) {
  require_value(row, i);
  return row.f64(i);
}

db::ResultSet run_list(const http::RequestContext& ctx, db::ErpDb& erp, db::PgPool& pg, std::string_view search,
                       bool close_ready) {
  db::ErpStatement stmt = db::erp_statement("order_list").splice("PIYASA_FILTER", resolvePiyasaWhere(ctx, pg));
  if (!close_ready) stmt = stmt.without_clause("close_ready");
  db::Params params;
  if (search.empty()) {
    stmt = stmt.without_clause("search");
  } else {
    params.push_back(db::Param::str(fmt::format("%{}%", search)));
  }
  return erp.query(stmt, params);
}

}  // namespace

std::string resolvePiyasaWhere(const http::RequestContext& ctx, db::PgPool& pg, std::string_view column) {
  auto claims = auth::GetClaimsFromContext(ctx);
  if (!claims) throw std::runtime_error("unauthorized: claims not found");
  if (claims->IsAdmin()) return "1=1";
  std::vector<std::string> codes;
  try {
    codes = authz::GetUserPiyasaCodes(pg, claims->ID);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("piyasa codes load error: ") + e.what());
  }
  return authz::BuildINClause(column, codes);
}

db::ResultSet GetOrderList(const http::RequestContext& ctx, db::ErpDb& erp, db::PgPool& pg, std::string_view search) {
  return run_list(ctx, erp, pg, search, false);
}

db::ResultSet GetOrderListCloseReady(const http::RequestContext& ctx, db::ErpDb& erp, db::PgPool& pg,
                                     std::string_view search) {
  return run_list(ctx, erp, pg, search, true);
}

OrderList ReadOrderListRow(const db::Row& row) {
  OrderList o;
  o.OrderHeaderID = text(row, kOrderHeaderID);
  o.OrderNumber = text(row, kOrderNumber);
  o.OrderDate = text(row, kOrderDate);
  o.CurrAccCode = text(row, kCurrAccCode);
  o.CurrAccDescription = text(row, kCurrAccDescription);
  o.MusteriTemsilcisi = text(row, kMusteriTemsilcisi);
  o.Piyasa = text(row, kPiyasa);
  o.CreditableConfirmedDate = text(row, kCreditableConfirmedDate);
  o.DocCurrencyCode = text(row, kDocCurrencyCode);
  o.TotalAmount = number(row, kTotalAmount);
  o.TotalAmountUSD = number(row, kTotalAmountUSD);
  o.PackedAmount = number(row, kPackedAmount);
  o.PackedUSD = number(row, kPackedUSD);
  o.PackedRatePct = number(row, kPackedRatePct);
  require_value(row, kIsCreditableConfirmed);
  o.IsCreditableConfirmed = row.boolean(kIsCreditableConfirmed);
  o.Description = text(row, kDescription);
  o.ExchangeRateUSD = row.opt_f64(kExchangeRateUSD);
  ClearUnknownDollarFigures(o.DocCurrencyCode, o.ExchangeRateUSD, o.TotalAmountUSD, o.PackedUSD);
  return o;
}

void ClearUnknownDollarFigures(std::string_view currency, const std::optional<double>& usd_rate,
                               std::optional<double>& total_usd, std::optional<double>& packed_usd) {
  if (usd_rate || currency == "USD") return;
  total_usd.reset();
  packed_usd.reset();
}

// About what one order takes in the list's JSON: its fixed keys and figures
// and texts of common length.
constexpr size_t kBytesPerOrder = 560;

std::string OrderListJson(const std::vector<OrderList>& rows) {
  auto opt = [](json::Writer& w, const std::optional<double>& v) -> json::Writer& {
    return v ? w.number(*v) : w.null();
  };
  json::Writer w;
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
    opt(w, o.TotalAmountUSD).key("PackedAmount").number(o.PackedAmount).key("PackedUSD");
    opt(w, o.PackedUSD).key("PackedRatePct").number(o.PackedRatePct).key("Description").string(o.Description);
    w.key("ExchangeRateUSD");
    opt(w, o.ExchangeRateUSD).end_object();
  }
  w.end_array();
  return std::move(w).finish();
}

}  // namespace korvel::orders
