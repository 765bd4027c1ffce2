/*
 * Checks order lines against the ERP's item variants and writes the outcome as JSON. Both checks
 * normalise a line's codes with NormalizeVariantParts first, so the query and the reported refusal
 * carry the same codes. The single check runs in the caller's transaction and throws; the batch
 * check makes two passes, one gathering lines for a single query and one building the list of
 * invalid lines. A failed query leaves either check as db::DbError with the step's prefix.
 */
#include "orders/order_validation.h"

#include "base/json_writer.h"
#include "base/log.h"
#include "orders/order_keys.h"
#include "orders/order_step.h"

#include <fmt/format.h>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

// Four codes identify a variant, passed in this fixed order; ItemDim3Code is logged by the guard
// but takes no part in the check.
db::Params variant_params(const VariantParts& p) {
  return {db::Param::str(p.item), db::Param::str(p.color), db::Param::str(p.dim1), db::Param::str(p.dim2)};
}

// No row counts as not found, and so does a first value other than 1.
bool exists(const db::ResultSet& rs) { return !rs.empty() && rs.rows.front().int64(0) == 1; }

// An absent quantity counts as 0, which makes the batch check skip the line.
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
  // Being no ValidationError, this one passes through RefusingLines and is answered by the route's
  // failure table.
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
  // Every line to check goes into one statement, as one JSON parameter: a
  // query per line made a large order cost thousands of round trips, and
  // a parameter per line would pass the ERP's limit of 2,100.
  std::vector<VariantParts> parts(lines.size());
  json::Writer checked;
  checked.begin_array();
  size_t to_check = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (qty_of(lines[i]) <= 0) continue;
    // Kept for the second pass; a line with an empty item is not queried but is still reported
    // there.
    parts[i] = NormalizeVariantParts(lines[i]);
    if (parts[i].item.empty()) continue;
    checked.begin_object()
        .key("i").integer(static_cast<int64_t>(i))
        .key("item").string(parts[i].item)
        .key("color").string(parts[i].color)
        .key("dim1").string(parts[i].dim1)
        .key("dim2").string(parts[i].dim2)
        .end_object();
    ++to_check;
  }
  checked.end_array();
  std::vector<bool> missing(lines.size(), false);
  // With no line to look up, the query is skipped and missing stays all false.
  if (to_check > 0) {
    auto rs = OrderStep("validate query hatası: ", [&] {
      return erp.query(db::erp_statement(sql::erp::variants_missing), {db::Param::str(std::move(checked).finish())});
    });
    for (const auto& row : rs.rows) {
      int64_t i = row.int64(db::column_at(kVariantsMissingColumns, "i"));
      // The index is range-checked while still signed, because a negative one cast to size_t would
      // become a huge position.
      if (i >= 0 && static_cast<size_t>(i) < lines.size()) missing[static_cast<size_t>(i)] = true;
    }
  }

  std::vector<InvalidVariant> invalid;
  for (size_t i = 0; i < lines.size(); ++i) {
    const OrderDetail& line = lines[i];
    double qty = qty_of(line);
    if (qty <= 0) continue;
    std::string reason;
    if (parts[i].item.empty()) reason = "ItemCode boş";
    else if (missing[i]) reason = "prItemVariant\u2019ta yok";
    else continue;
    invalid.push_back({static_cast<int64_t>(i), Trimmed(line.ClientKey), parts[i].item, parts[i].color, parts[i].dim1,
                       parts[i].dim2, qty, Trimmed(line.ComboKey), reason});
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
  // An empty list gives ok = true, so a request without lines, or with quantities of 0 only,
  // passes.
  w.end_array().key("ok").boolean(invalid.empty()).end_object();
  return std::move(w).finish();
}

}  // namespace korvel::orders
