/*
 * Loads the order form's data from the ERP: one header row and the order's lines, by two
 * statements that take the order id as their parameter. Cells are found by position, and the
 * positions come from the column tables in the header, so a table and its statement's select list
 * must keep the same order. ReadOrderFormHeaderInScope wraps the plain header read with a market
 * check; the line read makes no such check, so where markets apply the scoped header read must
 * come first.
 */
#include "orders/order_form_queries.h"

#include "db/row_scan.h"
#include "orders/order_scope.h"
#include "sql/statements.h"


namespace korvel::orders {

OrderFormHeader getOrderHeaderFromDB(db::ErpDb& erp, const std::string& order_id) {
  auto rs = erp.query(db::erp_statement(sql::erp::order_form_header), {db::Param::str(order_id)});
  // An unknown id yields no row and ends here, which keeps front() below valid. Rows after the
  // first are ignored.
  if (rs.empty()) throw db::DbError("sql: no rows in result set");
  const auto& row = rs.rows.front();
  constexpr const auto& c = kOrderFormHeaderColumns;
  OrderFormHeader h;
  h.OrderHeaderID = db::TextOrEmpty(rs, row, 0);
  // The name is turned into its index in the table: "OrderNumber" is entry 1, after the unnamed
  // identifier at 0.
  h.OrderNumber = db::TextOrEmpty(rs, row, db::column_at(c, "OrderNumber"));
  h.CurrAccCode = db::TextOrEmpty(rs, row, db::column_at(c, "CurrAccCode"));
  h.CurrAccName = db::TextOrEmpty(rs, row, db::column_at(c, "CurrAccDescription"));
  h.DocCurrency = db::TextOrEmpty(rs, row, db::column_at(c, "DocCurrencyCode"));
  db::read_cell(row.cell(db::column_at(c, "OrderDate")), h.OrderDate);
  h.Description = db::TextOrEmpty(rs, row, db::column_at(c, "Description"));
  h.InternalDesc = db::TextOrEmpty(rs, row, db::column_at(c, "InternalDescription"));
  h.OfficeCode = db::TextOrEmpty(rs, row, db::column_at(c, "OfficeCode"));
  h.CreatedUser = db::TextOrEmpty(rs, row, db::column_at(c, "CreatedUserName"));
  h.CustomerRep = db::TextOrEmpty(rs, row, db::column_at(c, "CustomerRep"));
  return h;
}

OrderFormHeader ReadOrderFormHeaderInScope(db::ErpDb& erp, const authz::CallerMarkets& markets,
                                           const std::string& order_id) {
  OrderFormHeader h = getOrderHeaderFromDB(erp, order_id);
  // The customer code is known only once the header is read, so the check comes second. The text
  // repeats that of getOrderHeaderFromDB; change both together.
  if (!CustomerInScope(erp, markets, h.CurrAccCode)) throw NotFound("sql: no rows in result set");
  return h;
}

std::vector<OrderLineRaw> getOrderLinesFromDB(db::ErpDb& erp, const std::string& order_id) {
  // No rows is no error here: the result is then an empty list.
  auto rs = erp.query(db::erp_statement(sql::erp::order_form_lines), {db::Param::str(order_id)});
  std::vector<OrderLineRaw> lines;
  lines.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    constexpr const auto& c = kOrderFormLineColumns;
    OrderLineRaw l;
    auto read = [&row](size_t i, auto& field) { db::read_cell(row.cell(i), field); };
    read(0, l.OrderLineID);  // the unnamed identifier column
    l.ItemCode = db::TextOrEmpty(rs, row, db::column_at(c, "ItemCode"));
    l.ColorCode = db::TextOrEmpty(rs, row, db::column_at(c, "ColorCode"));
    read(db::column_at(c, "ItemDim1Code"), l.ItemDim1Code);
    read(db::column_at(c, "ItemDim2Code"), l.ItemDim2Code);
    read(db::column_at(c, "Qty1"), l.Qty1);
    read(db::column_at(c, "Price"), l.Price);
    read(db::column_at(c, "DocCurrencyCode"), l.DocCurrencyCode);
    read(db::column_at(c, "DeliveryDate"), l.DeliveryDate);
    read(db::column_at(c, "LineDescription"), l.LineDescription);
    // Field and column names differ here: ProductAtt01Desc fills UrunAnaGrubu, ProductAtt02Desc
    // fills UrunAltGrubu.
    read(db::column_at(c, "ProductAtt01Desc"), l.UrunAnaGrubu);
    read(db::column_at(c, "ProductAtt02Desc"), l.UrunAltGrubu);
    read(db::column_at(c, "IsClosed"), l.IsClosed);
    read(db::column_at(c, "WithHoldingTaxTypeCode"), l.WithHoldingTaxType);
    read(db::column_at(c, "DOVCode"), l.DOVCode);
    read(db::column_at(c, "PlannedDateOfLading"), l.PlannedDateOfLading);
    read(db::column_at(c, "CostCenterCode"), l.CostCenterCode);
    read(db::column_at(c, "VatCode"), l.VatCode);
    read(db::column_at(c, "VatRate"), l.VatRate);
    lines.push_back(std::move(l));
  }
  return lines;
}

}  // namespace korvel::orders
