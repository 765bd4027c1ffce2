/*
 * Reads available stock for one product and colour pair from the ERP and writes it as JSON.
 * GetOrderInventory binds the filters and lets ReadRows build one InventoryRow per readable
 * record; InventoryJson needs nothing from the database. The two meet only in the vector, so a
 * caller can count the rows before writing them.
 */
#include "catalog/order_inventory.h"

#include "base/json_writer.h"
#include "catalog/row_scan.h"
#include "sql/statements.h"

namespace korvel::catalog {

std::vector<InventoryRow> GetOrderInventory(db::ErpDb& erp, const std::string& code, const std::string& color,
                                            const std::string& color2, const SkippedRow& skipped) {
  // Parameters are bound by position, so code, colour and second colour must keep the order the
  // statement expects.
  auto rs = erp.query(db::erp_statement(sql::erp::order_inventory),
                      {db::Param::str(code), db::Param::str(color), db::Param::str(color2)}, kInventoryTimeout);
  // Colourless stock may carry a NULL colour rather than a blank one; both
  // mean "no colour", so NULL reads as empty instead of losing the row.
  return ReadRows<InventoryRow>(
      rs,
      [&](const db::Row& row) {
        // The initialiser is positional and must follow the field order of InventoryRow. Five of
        // the six fields are strings, so a swap among them would still compile.
        return InventoryRow{db::ScanText(rs, row, db::column_at(kOrderInventoryColumns, "Urun_Kodu")), row.text(db::column_at(kOrderInventoryColumns, "Renk_Kodu")),         db::ScanText(rs, row, db::column_at(kOrderInventoryColumns, "Renk_Aciklamasi")),
                            db::ScanText(rs, row, db::column_at(kOrderInventoryColumns, "Beden")), db::ScanText(rs, row, db::column_at(kOrderInventoryColumns, "Yaka")), db::ScanFloat(rs, row, db::column_at(kOrderInventoryColumns, "Kullanilabilir_Envanter"))};
      },
      skipped);
}

std::string InventoryJson(const std::vector<InventoryRow>& rows) {
  json::Writer w;
  w.list_or_null(rows, [](json::Writer& out, const InventoryRow& r) {
    out.begin_object()
        .key("UrunKodu").string(r.UrunKodu)
        .key("RenkKodu").string(r.RenkKodu)
        .key("RenkAciklamasi").string(r.RenkAciklamasi)
        .key("Beden").string(r.Beden)
        .key("Yaka").string(r.Yaka)
        .key("KullanilabilirAdet").number(r.KullanilabilirAdet)
        .end_object();
  });
  return std::move(w).finish();
}

}  // namespace korvel::catalog
