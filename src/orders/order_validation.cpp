#include "orders/order_validation.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "orders/order_keys.h"
#include "orders/order_step.h"

#include <fmt/format.h>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

db::Params variant_params(const VariantParts& p) {
  return {db::Param::str(p.item), db::Param::str(p.color), db::Param::str(p.dim1), db::Param::str(p.dim2)};
}

bool exists(const db::ResultSet& rs) { return !rs.empty() && rs.rows.front().int64(0) == 1; }

double qty_of(const OrderDetail& line) { return line.Qty1.valid ? line.Qty1.value : 0; }

// %q of the log lines: the text in double quotes with escapes.
std::string quoted(const NullString& s) {
  std::string out;
  json::append_quoted(out, Trimmed(s));
  return out;
}

}  // namespace

std::string ValidationErrorJson(const ValidationError& e) {
  json::Writer w;
  w.begin_object().key("code").string(e.Code).key("message").string(e.Message);
  auto optional = [&w](const char* key, const std::string& v) {
    if (!v.empty()) w.key(key).string(v);
  };
  optional("clientKey", e.ClientKey);
  optional("itemCode", e.ItemCode);
  optional("colorCode", e.ColorCode);
  optional("dim1", e.Dim1);
  optional("dim2", e.Dim2);
  w.end_object();
  return std::move(w).finish();
}

void ValidateItemVariant(db::ErpTx& tx, const OrderDetail& line) {
  logging::outf("🧪 VARIANT GUARD INPUT | ClientKey={} Item={} Color={} Dim1={} Dim2={} Dim3={} Qty1={}",
                Trimmed(line.ClientKey), quoted(line.ItemCode), quoted(line.ColorCode), quoted(line.ItemDim1Code),
                quoted(line.ItemDim2Code), quoted(line.ItemDim3Code), qty_of(line));
  VariantParts parts = NormalizeVariantParts(line);
  if (parts.item.empty()) throw db::DbError(fmt::format("ItemCode boş olamaz (ClientKey={})", Trimmed(line.ClientKey)));

  auto rs = OrderStep("ItemVariant kontrol query hatası: ",
                      [&] { return tx.query(db::erp_statement(sql::erp::variant_exists), variant_params(parts)); });
  if (exists(rs)) return;
  ValidationError err("INVALID_ITEM_VARIANT", "Tanımsız ürün kombinasyonu");
  err.ClientKey = Trimmed(line.ClientKey);
  err.ItemCode = parts.item;
  err.ColorCode = parts.color;
  err.Dim1 = parts.dim1;
  err.Dim2 = parts.dim2;
  throw err;
}

std::vector<InvalidVariant> ValidateOrderVariants(db::ErpDb& erp, const std::vector<OrderDetail>& lines) {
  const auto& stmt = db::erp_statement(sql::erp::variant_exists);
  std::vector<InvalidVariant> invalid;
  for (size_t i = 0; i < lines.size(); ++i) {
    const OrderDetail& line = lines[i];
    double qty = qty_of(line);
    if (qty <= 0) continue;
    VariantParts parts = NormalizeVariantParts(line);
    std::string reason;
    if (parts.item.empty()) {
      reason = "ItemCode boş";
    } else {
      auto rs = OrderStep(fmt::format("validate query hatası (i={}): ", i),
                          [&] { return erp.query(stmt, variant_params(parts)); });
      if (!exists(rs)) reason = "prItemVariant\u2019ta yok";
    }
    if (reason.empty()) continue;
    invalid.push_back({static_cast<int64_t>(i), Trimmed(line.ClientKey), parts.item, parts.color, parts.dim1,
                       parts.dim2, qty, Trimmed(line.ComboKey), reason});
  }
  return invalid;
}

std::string ValidationAnswerJson(const std::vector<InvalidVariant>& invalid) {
  json::Writer w;
  w.begin_object().key("invalid").begin_array();
  for (const auto& v : invalid) {
    w.begin_object()
        .key("index").integer(v.Index)
        .key("clientKey").string(v.ClientKey)
        .key("itemCode").string(v.ItemCode)
        .key("colorCode").string(v.ColorCode)
        .key("dim1").string(v.Dim1)
        .key("dim2").string(v.Dim2)
        .key("qty1").number(v.Qty1);
    if (!v.ComboKey.empty()) w.key("comboKey").string(v.ComboKey);
    if (!v.Reason.empty()) w.key("reason").string(v.Reason);
    w.end_object();
  }
  w.end_array().key("ok").boolean(invalid.empty()).end_object();
  return std::move(w).finish();
}

}  // namespace korvel::orders
