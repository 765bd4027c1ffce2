#include "catalog/order_inventory.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "catalog/query_params.h"
#include "catalog/row_scan.h"
#include "http/reply.h"
#include "sql/statements.h"

namespace korvel::catalog {

std::vector<InventoryRow> GetOrderInventory(db::ErpDb& erp, const std::string& code, const std::string& color,
                                            const std::string& color2, const SkippedRow& skipped) {
  auto rs = erp.query(db::erp_statement(sql::erp::order_inventory),
                      {db::Param::str(code), db::Param::str(color), db::Param::str(color2)}, kInventoryTimeout);
  // Colourless stock may carry a NULL colour rather than a blank one; both
  // mean "no colour", so NULL reads as empty instead of losing the row.
  return ReadRows<InventoryRow>(
      rs,
      [&](const db::Row& row) {
        return InventoryRow{db::ScanText(rs, row, 0), row.text(1),         db::ScanText(rs, row, 2),
                            db::ScanText(rs, row, 3), db::ScanText(rs, row, 4), db::ScanFloat(rs, row, 5)};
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

void GetOrderInventoryHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string code = req.query("code");
  if (code.empty()) return http::write_error(res, 400, "Eksik parametre: code gerekli");
  std::string color = QueryOrSpace(req, "color");
  std::string color2 = QueryOrSpace(req, "color2");
  logging::logf("🎨 [ORDERINV] İstek alındı -> code={:?} | color={:?} | color2={:?}", code, color, color2);

  std::vector<InventoryRow> rows;
  try {
    rows = GetOrderInventory(*deps.erp, code, color, color2, [](const std::string& err) {
      logging::logf("⚠️ [ORDERINV] Scan hatası: {}", err);
    });
  } catch (const std::exception& e) {
    logging::logf("❌ [ORDERINV] SQL çalıştırılamadı: {}", e.what());
    return http::write_error(res, 500, std::string("SQL hatası: ") + e.what());
  }
  logging::logf("✅ [ORDERINV] {} / {} / {} -> {} kayıt döndü", code, color, color2, rows.size());
  http::write_json(res, 200, InventoryJson(rows));
}

}  // namespace korvel::catalog
