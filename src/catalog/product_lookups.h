#pragma once
// Product, colour and size look-ups of order entry, read from the ERP's
// product view ProductFilterWithDescription('TR') and its variant table.
#include "base/json_writer.h"
#include "catalog/row_scan.h"
#include "db/erp.h"
#include "db/erp_columns.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::catalog {

// The columns each look-up reads.
inline constexpr db::ErpColumn kProductListColumns[] = {
    {"ProductCode", db::ColumnClass::Text},
};
inline constexpr db::ErpColumn kProductDetailColumns[] = {
    {"ProductCode", db::ColumnClass::Text},
    {"BOS7", db::ColumnClass::Text},
    {"ProductDescription", db::ColumnClass::Text},
    {"ProductAtt42", db::ColumnClass::Text},
    {"URUN_ILK_GRUBU", db::ColumnClass::Text},
    {"ProductAtt01", db::ColumnClass::Text},
    {"URUN_ANA_GRUBU", db::ColumnClass::Text},
    {"ProductAtt02", db::ColumnClass::Text},
    {"URUN_ALT_GRUBU", db::ColumnClass::Text},
    {"ProductAtt41", db::ColumnClass::Text},
    {"ICERIK", db::ColumnClass::Text},
    {"ProductAtt10", db::ColumnClass::Text},
    {"MARKA", db::ColumnClass::Text},
    {"ProductAtt11", db::ColumnClass::Text},
    {"DROP_", db::ColumnClass::Text},
    {"ProductAtt29", db::ColumnClass::Text},
    {"KARISIM", db::ColumnClass::Text},
    {"ProductAtt45", db::ColumnClass::Text},
    {"ASKILI_YAN", db::ColumnClass::Text},
    {"ProductAtt44", db::ColumnClass::Text},
    {"KATEGORI", db::ColumnClass::Text},
    {"ProductAtt38", db::ColumnClass::Text},
    {"FIT1", db::ColumnClass::Text},
    {"ProductAtt39", db::ColumnClass::Text},
    {"FIT2", db::ColumnClass::Text},
};
inline constexpr db::ErpColumn kProductColorColumns[] = {
    {"ProductCode", db::ColumnClass::Text},
    {"ColorCode", db::ColumnClass::Text},
    {"ColorDescription", db::ColumnClass::Text},
};
inline constexpr db::ErpColumn kProductColorSizeColumns[] = {
    {"ProductCode", db::ColumnClass::Text},
    {"ColorCode", db::ColumnClass::Text},
    {"ItemDim1Code", db::ColumnClass::Text},
    {"ItemDim2Code", db::ColumnClass::Text},
};
inline constexpr db::ErpColumn kProductSecondColorColumns[] = {
    {"ProductCode", db::ColumnClass::Text},
    {"ColorCode", db::ColumnClass::Text},
    {"ItemDim2Code", db::ColumnClass::Text},
};

struct Product {
  std::string ProductCode;  // "ProductCode"
};

struct ProductDetail {
  std::string ProductCode;   // "ProductCode"
  std::string UrunIlkGrubu;  // "UrunIlkGrubu": first group (attribute 42)
  std::string UrunAnaGrubu;  // "UrunAnaGrubu": main group (01)
  std::string UrunAltGrubu;  // "UrunAltGrubu": sub group (02)
  std::string UrunIcerik;    // "UrunIcerik": content (41)
  std::string Drop;          // "Drop" (11)
  std::string Kategori;      // "Kategori": category (44)
  std::string AskiliYan;     // "AskiliYan": hanger side (45)
  std::string Fit1;          // "Fit1" (38)
  std::string Fit2;          // "Fit2" (39)
};

struct ProductColor {
  std::string ProductCode;       // "product_code"
  std::string ColorCode;         // "color_code"
  std::string ColorDescription;  // "color_description"
};

struct ProductColorSize {
  std::string ProductCode;   // "product_code"
  std::string ColorCode;     // "color_code"
  std::string ItemDim1Code;  // "item_dim1_code"
  std::string ItemDim2Code;  // "item_dim2_code"
};

struct ProductSecondColor {
  std::string ProductCode;   // "product_code"
  std::string ColorCode;     // "color_code"
  std::string ItemDim2Code;  // "item_dim2_code"
};

// The 13-character codes of the offered products (first group SERI or
// AKSESUAR, not blocked), in code order. Throws db::DbError, also for a row
// that cannot be read.
std::vector<Product> GetProductList(db::ErpDb& erp);

// One offered product. Throws db::DbError "sql: no rows in result set" when
// there is none, and a read error when any of the 25 columns is NULL.
ProductDetail GetProductDetail(db::ErpDb& erp, const std::string& code);

// The non-empty colours of a product's variants, in colour order.
std::vector<ProductColor> GetProductColors(db::ErpDb& erp, const std::string& code, const SkippedRow& skipped);

// The sizes of an offered product in a colour (empty: its colourless
// variants) together with the variants whose colour is the second colour;
// blank colours count as empty. Ordered by size, then second dimension.
std::vector<ProductColorSize> GetProductColorSizes(db::ErpDb& erp, const std::string& code, const std::string& color,
                                                   const std::string& color2, const SkippedRow& skipped);

// The non-empty second dimensions of a product's variants in one colour.
std::vector<ProductSecondColor> GetProductSecondColors(db::ErpDb& erp, const std::string& code,
                                                       const std::string& color, const SkippedRow& skipped);

// JSON forms; a list without rows is written as null.
std::string ProductListJson(const std::vector<Product>& list);
std::string ProductDetailJson(const ProductDetail& d);
std::string ProductColorsJson(const std::vector<ProductColor>& list);
std::string ProductColorSizesJson(const std::vector<ProductColorSize>& list);
std::string ProductSecondColorsJson(const std::vector<ProductSecondColor>& list);

}  // namespace korvel::catalog
