/*
 * Runs the ERP look-ups behind the product, colour and size choices of an order line and writes
 * their results as JSON. Each read function turns a result set into plain structs, and a matching
 * writer turns those into text, so the writers work without a database. Cells are matched to
 * fields by column name through the tables of columns. Colour and size reads drop unreadable rows
 * through a callback, whereas the product list and the detail take none and fail as a whole.
 */
#include "catalog/product_lookups.h"

#include "catalog/row_scan.h"
#include "sql/statements.h"

namespace korvel::catalog {
namespace {

// A list answer: null without rows, otherwise one object per row.
template <typename T, typename Write>
std::string list_json(const std::vector<T>& list, Write write) {
  json::Writer w;
  w.list_or_null(list, [&](json::Writer& out, const T& item) {
    // The braces are written here, so the callbacks must add keys and values only.
    out.begin_object();
    write(out, item);
    out.end_object();
  });
  return std::move(w).finish();
}

}  // namespace

std::vector<Product> GetProductList(db::ErpDb& erp) {
  auto rs = erp.query(db::erp_statement(sql::erp::product_list), {});
  std::vector<Product> out;
  out.reserve(rs.rows.size());
  // With no callback for skipped rows, one code that cannot be read fails the whole list instead
  // of leaving a gap in it.
  for (const auto& row : rs.rows) out.push_back(Product{db::ScanText(rs, row, db::column_at(kProductListColumns, "ProductCode"))});
  return out;
}

ProductDetail GetProductDetail(db::ErpDb& erp, const std::string& code) {
  auto rs = erp.query(db::erp_statement(sql::erp::product_detail), {db::Param::str(code)});
  // An unknown code is an error here and not an empty detail, so the caller needs no check for
  // blank results.
  if (rs.empty()) throw db::DbError("sql: no rows in result set");
  const auto& row = rs.rows.front();
  // Every one of the 25 columns must hold a value, the dropped ones too.
  std::vector<std::string> col;
  // The index serves as the position in the result set too, so the column table must list the
  // columns in the statement's order. Reading them all up front makes a NULL in a column that is
  // not returned fail the look-up as well.
  for (size_t i = 0; i < std::size(kProductDetailColumns); ++i) col.push_back(db::ScanText(rs, row, i));
  auto at = [&col](size_t i) { return col[i]; };
  const auto& c = kProductDetailColumns;
  // Ten of the columns read are kept. The fields are filled by position and are all passed the
  // same type, so their order must follow ProductDetail; a swap would compile and show values
  // under the wrong labels.
  return ProductDetail{at(db::column_at(c, "ProductCode")), at(db::column_at(c, "URUN_ILK_GRUBU")),
                       at(db::column_at(c, "URUN_ANA_GRUBU")), at(db::column_at(c, "URUN_ALT_GRUBU")),
                       at(db::column_at(c, "ICERIK")), at(db::column_at(c, "DROP_")),
                       at(db::column_at(c, "KATEGORI")), at(db::column_at(c, "ASKILI_YAN")),
                       at(db::column_at(c, "FIT1")), at(db::column_at(c, "FIT2"))};
}

std::vector<ProductColor> GetProductColors(db::ErpDb& erp, const std::string& code, const SkippedRow& skipped) {
  auto rs = erp.query(db::erp_statement(sql::erp::product_colors), {db::Param::str(code)});
  // The row function captures the result set by reference, which holds because the rows are built
  // before this function returns.
  return ReadRows<ProductColor>(
      rs,
      [&](const db::Row& row) {
        return ProductColor{db::ScanText(rs, row, db::column_at(kProductColorColumns, "ProductCode")), db::ScanText(rs, row, db::column_at(kProductColorColumns, "ColorCode")), db::ScanText(rs, row, db::column_at(kProductColorColumns, "ColorDescription"))};
      },
      skipped);
}

std::vector<ProductColorSize> GetProductColorSizes(db::ErpDb& erp, const std::string& code, const std::string& color,
                                                   const std::string& color2, const SkippedRow& skipped) {
  // Both colours are bound even when the caller has none; the handler then sends a single space.
  // The binding is by position, so the three values must keep this order.
  auto rs = erp.query(db::erp_statement(sql::erp::product_color_sizes),
                      {db::Param::str(code), db::Param::str(color), db::Param::str(color2)});
  return ReadRows<ProductColorSize>(
      rs,
      [&](const db::Row& row) {
        // The two dimension codes sit side by side and have the same type, so check them against
        // the struct when adding a field.
        return ProductColorSize{db::ScanText(rs, row, db::column_at(kProductColorSizeColumns, "ProductCode")), db::ScanText(rs, row, db::column_at(kProductColorSizeColumns, "ColorCode")), db::ScanText(rs, row, db::column_at(kProductColorSizeColumns, "ItemDim1Code")),
                                db::ScanText(rs, row, db::column_at(kProductColorSizeColumns, "ItemDim2Code"))};
      },
      skipped);
}

std::vector<ProductSecondColor> GetProductSecondColors(db::ErpDb& erp, const std::string& code,
                                                       const std::string& color, const SkippedRow& skipped) {
  // These parameters are bound by name, unlike in the other look-ups, so the names must match
  // those in the statement.
  auto rs = erp.query(db::erp_statement(sql::erp::product_second_colors),
                      {db::Param::str(code).named("ProductCode"), db::Param::str(color).named("ColorCode")});
  return ReadRows<ProductSecondColor>(
      rs,
      [&](const db::Row& row) {
        // The second colour is carried in ItemDim2Code, beside the product and first colour it
        // belongs to.
        return ProductSecondColor{db::ScanText(rs, row, db::column_at(kProductSecondColorColumns, "ProductCode")), db::ScanText(rs, row, db::column_at(kProductSecondColorColumns, "ColorCode")), db::ScanText(rs, row, db::column_at(kProductSecondColorColumns, "ItemDim2Code"))};
      },
      skipped);
}

std::string ProductListJson(const std::vector<Product>& list) {
  // One object per product, rather than a bare string, keeps this list in the same shape as the
  // others.
  return list_json(list, [](json::Writer& w, const Product& p) { w.key("ProductCode").string(p.ProductCode); });
}

std::string ProductDetailJson(const ProductDetail& d) {
  json::Writer w;
  // The detail is a single object and so is never null. Its keys are spelled out because they
  // differ from the column names: DROP_ is sent as Drop, and ICERIK as UrunIcerik.
  w.begin_object()
      .key("ProductCode").string(d.ProductCode)
      .key("UrunIlkGrubu").string(d.UrunIlkGrubu)
      .key("UrunAnaGrubu").string(d.UrunAnaGrubu)
      .key("UrunAltGrubu").string(d.UrunAltGrubu)
      .key("UrunIcerik").string(d.UrunIcerik)
      .key("Drop").string(d.Drop)
      .key("Kategori").string(d.Kategori)
      .key("AskiliYan").string(d.AskiliYan)
      .key("Fit1").string(d.Fit1)
      .key("Fit2").string(d.Fit2)
      .end_object();
  return std::move(w).finish();
}

std::string ProductColorsJson(const std::vector<ProductColor>& list) {
  return list_json(list, [](json::Writer& w, const ProductColor& c) {
    // Keys are in snake case here but not in the product list and detail, so a client reads the
    // same code as product_code or ProductCode depending on the look-up.
    w.key("product_code").string(c.ProductCode)
        .key("color_code").string(c.ColorCode)
        .key("color_description").string(c.ColorDescription);
  });
}

std::string ProductColorSizesJson(const std::vector<ProductColorSize>& list) {
  // Empty sizes are written as empty strings, so the four keys are present in every object.
  return list_json(list, [](json::Writer& w, const ProductColorSize& s) {
    w.key("product_code").string(s.ProductCode)
        .key("color_code").string(s.ColorCode)
        .key("item_dim1_code").string(s.ItemDim1Code)
        .key("item_dim2_code").string(s.ItemDim2Code);
  });
}

std::string ProductSecondColorsJson(const std::vector<ProductSecondColor>& list) {
  // The second colour goes out as item_dim2_code, the key the size list uses for the same column
  // name.
  return list_json(list, [](json::Writer& w, const ProductSecondColor& s) {
    w.key("product_code").string(s.ProductCode)
        .key("color_code").string(s.ColorCode)
        .key("item_dim2_code").string(s.ItemDim2Code);
  });
}

}  // namespace korvel::catalog
