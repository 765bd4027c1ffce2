#pragma once
// The quantity of a product's variants available in the seven sales
// warehouses, per colour, size and second dimension (GET /api/order-inventory).
#include "catalog/row_scan.h"
#include "db/erp.h"
#include "db/erp_columns.h"

#include <chrono>
#include <string>
#include <vector>

namespace korvel::catalog {

// The columns GetOrderInventory reads.
inline constexpr db::ErpColumn kOrderInventoryColumns[] = {
    {"Urun_Kodu", db::ColumnClass::Text},
    {"Renk_Kodu", db::ColumnClass::Text},
    {"Renk_Aciklamasi", db::ColumnClass::Text},
    {"Beden", db::ColumnClass::Text},
    {"Yaka", db::ColumnClass::Text},
    {"Kullanilabilir_Envanter", db::ColumnClass::Decimal},
};

struct InventoryRow {
  std::string UrunKodu;        // product code
  std::string RenkKodu;        // colour code ("" for colourless stock)
  std::string RenkAciklamasi;  // Turkish colour description, "" when none
  std::string Beden;           // size
  std::string Yaka;            // second dimension
  double KullanilabilirAdet = 0;  // stock - (reserved + dispatch-ordered + picking); may be negative
};

// The inventory statement is cancelled after this long.
inline constexpr std::chrono::seconds kInventoryTimeout{15};

// Available quantities of product code in colour (blank: the colourless
// stock) and, unless blank, second colour color2. A row that cannot be read
// is reported to skipped and left out. Throws db::DbError when the statement
// fails or is cancelled.
std::vector<InventoryRow> GetOrderInventory(db::ErpDb& erp, const std::string& code, const std::string& color,
                                            const std::string& color2, const SkippedRow& skipped);

// The rows as a JSON list, null without rows.
std::string InventoryJson(const std::vector<InventoryRow>& rows);

}  // namespace korvel::catalog
