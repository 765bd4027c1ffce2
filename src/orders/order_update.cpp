// UpdateOrder: a stored order brought to the full list of lines the client
// sends, in one ERP transaction.
#include "base/log.h"
#include "base/utf8.h"
#include "orders/line_currency.h"
#include "orders/order_columns.h"
#include "orders/order_keys.h"
#include "orders/order_params.h"
#include "orders/order_rates.h"
#include "orders/order_read.h"
#include "orders/order_validation.h"
#include "orders/order_write.h"
#include "orders/order_step.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

const std::string kSeparator = [] {
  std::string s;
  for (int i = 0; i < 38; ++i) s += "═";
  return s;
}();

// Line ids are compared without regard to case: the ERP answers them in
// upper case, the service generates them in lower case.
std::string id_key(std::string_view id) { return text::to_upper(text::trim_space(id)); }

struct StoredLine {
  std::string id;  // as the database gave it
  std::string key;
  std::string item, color, dim1, dim2;
};

// The working sets of one call, built from the order's stored lines.
struct StoredLines {
  std::set<std::string> all;                  // every stored id of this order
  std::map<std::string, StoredLine> open;     // id_key → line
  std::set<std::string> closed;               // id_keys
  std::map<std::string, std::string> openKeys;  // line key → id
  std::set<std::string> closedKeys;
};

StoredLines read_stored_lines(db::ErpTx& tx, const std::string& headerID) {
  db::ResultSet rs = OrderStep("mevcut satirlar okunamadi: ", [&] {
    return tx.query(db::erp_statement(sql::erp::order_lines_stored), {db::Param::str(headerID)});
  });
  StoredLines s;
  for (const auto& row : rs.rows) {
    StoredLine l{row.text(0), "", row.text(2), row.text(3), row.text(4), row.text(5)};
    l.item = std::string(text::trim_space(l.item));
    l.color = std::string(text::trim_space(l.color));
    l.dim1 = std::string(text::trim_space(l.dim1));
    l.dim2 = std::string(text::trim_space(l.dim2));
    l.key = makeComboKeyParts(l.item, l.color, l.dim1, l.dim2);
    std::string k = id_key(l.id);
    s.all.insert(k);
    if (row.boolean(1)) {
      s.closed.insert(k);
      if (!l.key.empty()) s.closedKeys.insert(l.key);
    } else {
      if (!l.key.empty()) s.openKeys[l.key] = l.id;
      s.open[k] = std::move(l);
    }
  }
  return s;
}

bool is_invoiced(db::ErpTx& tx, const std::string& lineID) {
  return OrderStep("invoice line kontrol query hatasi: ", [&] {
    auto rs = tx.query(db::erp_statement(sql::erp::order_line_invoiced), {db::Param::str(lineID)});
    return !rs.empty() && rs.rows.front().int64(0) == 1;
  });
}

// Deletes an open line of the order with its currency rows.
void delete_line(db::ErpTx& tx, const std::string& headerID, const std::string& lineID) {
  tx.query(db::erp_statement(sql::erp::order_line_currency_delete), {db::Param::str(lineID), db::Param::str(headerID)});
  tx.query(db::erp_statement(sql::erp::order_line_delete), {db::Param::str(headerID), db::Param::str(lineID)});
}

// The money fields of each stored line as the order read answers them
// (id_key → line), read inside the transaction after the header lock.
std::map<std::string, OrderDetail> read_stored_amounts(db::ErpTx& tx, const std::string& headerID) {
  db::ResultSet rs = OrderStep("mevcut satirlar okunamadi: ", [&] {
    return tx.query(db::erp_statement(sql::erp::order_lines), {db::Param::str(headerID)});
  });
  std::map<std::string, OrderDetail> out;
  for (const auto& row : rs.rows) {
    OrderDetail d = ReadOrderLineRow(row);
    out.emplace(id_key(d.OrderLineID), std::move(d));
  }
  return out;
}

bool same_amount(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)}); }

// An amount a client sends back exactly as the stored line holds it was read,
// not decided: taking it as an override would keep the old figures after a
// change of quantity or price. It is dropped, and the amounts are computed
// from quantity, price and rates as for a line without overrides. Discount
// and percentage fields, and the VAT deduction, which nothing computes, stay
// overrides whatever their value.
void drop_unchanged_amounts(OrderDetail& line, const OrderDetail& stored) {
  // A line whose currency rows are missing reads Price 0 beside its own
  // price (DocPrice falls back to it). Sent back so, it keeps its own price
  // instead of being stored at 0.
  bool no_currency_rows = stored.Price.value == 0 && stored.TaxBase.value == 0 && stored.NetAmount.value == 0 &&
                          stored.DocPrice.value > 0;
  if (no_currency_rows && line.Price.valid && line.Price.value == 0) line.Price = stored.DocPrice;
  for (auto field : {&OrderDetail::DocPrice, &OrderDetail::DocAmount, &OrderDetail::LocalPrice,
                     &OrderDetail::LocalAmount, &OrderDetail::TaxBase, &OrderDetail::VatAmount,
                     &OrderDetail::NetAmount}) {
    NullFloat64& sent = line.*field;
    const NullFloat64& held = stored.*field;
    if (sent.valid && held.valid && same_amount(sent.value, held.value)) sent = {};
  }
}

ValidationError line_refusal(std::string code, std::string message, const OrderDetail& line) {
  ValidationError e(std::move(code), std::move(message));
  e.ClientKey = Trimmed(line.ClientKey);
  e.ItemCode = Trimmed(line.ItemCode);
  e.ColorCode = Trimmed(line.ColorCode);
  e.Dim1 = Trimmed(line.ItemDim1Code);
  e.Dim2 = Trimmed(line.ItemDim2Code);
  return e;
}

}  // namespace

std::vector<OrderLineResult> UpdateOrder(db::ErpDb& erp, const authz::CallerMarkets& markets, const OrderHeader& header,
                                         std::vector<OrderDetail> lines, const std::optional<users::User>& user) {
  logging::out(kSeparator);
  logging::out("🔍 [DEBUG] UpdateOrder çağrıldı");
  logging::outf("🔍 HeaderID: {}", header.OrderHeaderID);
  logging::outf("🔍 Line sayısı: {}", lines.size());
  logging::outf("🔍 User: {} (V3: {}/{})", user ? user->Username : "", user ? user->V3Username : "",
                user ? user->V3UserGroup : 0);
  logging::out(kSeparator);

  // A text that is no identifier names no order; the database gets the
  // identifier in its one canonical form.
  auto canonical = ParseUUID(header.OrderHeaderID);
  if (!canonical) throw OrderNotFound(header.OrderHeaderID);
  OrderHeader h = header;
  h.OrderHeaderID = *canonical;
  const std::string& headerID = h.OrderHeaderID;

  HeaderRate rate = OrderHeaderRate(erp, h);
  FillLineRates(erp, h, rate, lines);

  auto tx = OrderStep("tx baslatilamadi: ", [&] { return erp.begin(); });
  const WriteStamp stamp{buildV3AuditUser(user), LocalNow()};

  // The header lock comes first: a concurrent update of the same order
  // waits here and then reads the lines this one leaves behind.
  auto locked = tx->query(db::erp_statement(sql::erp::order_header_lock), {db::Param::str(headerID)});
  if (locked.empty() || !CustomerInScope(*tx, markets, locked.rows.front().text(db::column_at(kOrderHeaderLockColumns, "CurrAccCode")))) throw OrderNotFound(header.OrderHeaderID);

  StoredLines stored = read_stored_lines(*tx, headerID);
  const auto storedAmounts = read_stored_amounts(*tx, headerID);

  tx->query(db::erp_statement(sql::erp::order_header_update), HeaderUpdateParams(h, rate.rate, stamp));

  const auto& lineInsert = db::erp_statement(sql::erp::order_line_insert);
  const auto& lineUpdate = db::erp_statement(sql::erp::order_line_update);
  std::vector<OrderLineResult> results;
  std::set<std::string> seen;
  for (OrderDetail& line : lines) {
    std::string key = LineKey(line);
    double qty = line.Qty1.valid ? line.Qty1.value : 0;
    if (qty > 0 && !key.empty() && !seen.insert(key).second)
      throw db::DbError(fmt::format("Duplicate satır: {}", key));

    std::string lineID(text::trim_space(line.OrderLineID));
    std::string idk = id_key(lineID);
    if (stored.closed.contains(idk) || stored.closedKeys.contains(key)) continue;
    if (!lineID.empty() && !stored.all.contains(idk))
      throw line_refusal("ORDER_LINE_NOT_FOUND", fmt::format("Satır bu siparişe ait değil (OrderLineID={})", lineID),
                         line);

    if (!lineID.empty() && qty <= 0) {
      if (is_invoiced(*tx, lineID))
        throw line_refusal("ORDER_LINE_INVOICED", fmt::format("Faturalanmis satir silinemez (OrderLineID={})", lineID),
                           line);
      delete_line(*tx, headerID, lineID);
      stored.open.erase(idk);
      stored.openKeys.erase(key);
      continue;
    }

    bool insert = false;
    if (lineID.empty()) {
      if (auto it = stored.openKeys.find(key); it != stored.openKeys.end()) {
        lineID = it->second;
        idk = id_key(lineID);
      } else {
        lineID = NewUUID();
        insert = true;
      }
    }
    if (qty > 0) ValidateItemVariant(*tx, line);
    if (auto it = storedAmounts.find(idk); !insert && it != storedAmounts.end()) drop_unchanged_amounts(line, it->second);
    if (insert) tx->query(lineInsert, LineInsertParams(line, lineID, headerID, stamp));
    else tx->query(lineUpdate, LineUpdateParams(line, lineID, headerID, stamp));

    upsertLineCurrency(*tx, lineID, Trimmed(line.DocCurrencyCode), line.PriceExchangeRate.value, line.Price.value,
                       qty, line.LDisRate1.value, 0, line.VatRate.value, line, stamp.user);
    stored.open.erase(idk);
    stored.openKeys.erase(key);
    if (line.ClientKey.valid) results.push_back({line.ClientKey.value, lineID});
  }

  // Stored lines the request no longer holds: removed, unless invoiced.
  for (const auto& [idk, l] : stored.open) {
    if (is_invoiced(*tx, l.id)) {
      logging::outf("[ORDER_UPDATE] skip delete invoiced line id={} item={} color={} dim1={} dim2={}", l.id, l.item,
                    l.color, l.dim1, l.dim2);
      continue;
    }
    delete_line(*tx, headerID, l.id);
  }

  tx->commit();
  return results;
}

}  // namespace korvel::orders
