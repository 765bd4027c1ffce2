#include "orders/order_form_queries.h"

#include "db/row_scan.h"
#include "orders/order_scope.h"
#include "sql/statements.h"


namespace korvel::orders {

OrderFormHeader getOrderHeaderFromDB(db::ErpDb& erp, const std::string& order_id) {
  auto rs = erp.query(db::erp_statement(sql::erp::order_form_header), {db::Param::str(order_id)});
  if (rs.empty()) throw db::DbError("sql: no rows in result set");
  const auto& row = rs.rows.front();
  OrderFormHeader h;
  h.OrderHeaderID = db::ScanText(rs, row, 0);
  h.OrderNumber = db::ScanText(rs, row, 1);
  h.CurrAccCode = db::ScanText(rs, row, 2);
  h.CurrAccName = db::ScanText(rs, row, 3);
  h.DocCurrency = db::ScanText(rs, row, 4);
  db::read_cell(row.cell(5), h.OrderDate);
  h.Description = db::ScanText(rs, row, 6);
  h.InternalDesc = db::ScanText(rs, row, 7);
  h.OfficeCode = db::ScanText(rs, row, 8);
  h.CreatedUser = db::ScanText(rs, row, 9);
  h.CustomerRep = db::ScanText(rs, row, 10);
  return h;
}

OrderFormHeader ReadOrderFormHeaderInScope(db::ErpDb& erp, const authz::CallerMarkets& markets,
                                           const std::string& order_id) {
  OrderFormHeader h = getOrderHeaderFromDB(erp, order_id);
  if (!CustomerInScope(erp, markets, h.CurrAccCode)) throw NotFound("sql: no rows in result set");
  return h;
}

std::vector<OrderLineRaw> getOrderLinesFromDB(db::ErpDb& erp, const std::string& order_id) {
  auto rs = erp.query(db::erp_statement(sql::erp::order_form_lines), {db::Param::str(order_id)});
  std::vector<OrderLineRaw> lines;
  lines.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    OrderLineRaw l;
    size_t i = 0;
    auto next = [&](auto& field) { db::read_cell(row.cell(i++), field); };
    next(l.OrderLineID);
    l.ItemCode = db::ScanText(rs, row, i++);
    l.ColorCode = db::ScanText(rs, row, i++);
    next(l.ItemDim1Code);
    next(l.ItemDim2Code);
    next(l.Qty1);
    next(l.Price);
    next(l.DocCurrencyCode);
    next(l.DeliveryDate);
    next(l.LineDescription);
    next(l.UrunAnaGrubu);
    next(l.UrunAltGrubu);
    next(l.IsClosed);
    next(l.WithHoldingTaxType);
    next(l.DOVCode);
    next(l.PlannedDateOfLading);
    next(l.CostCenterCode);
    next(l.VatCode);
    next(l.VatRate);
    lines.push_back(std::move(l));
  }
  return lines;
}

}  // namespace korvel::orders
