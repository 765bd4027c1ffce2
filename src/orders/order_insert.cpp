// InsertOrder: one new order, header, lines and currency rows, in one ERP
// transaction.
#include "base/json_writer.h"
#include "base/log.h"
#include "orders/line_currency.h"
#include "orders/order_columns.h"
#include "orders/order_keys.h"
#include "orders/order_params.h"
#include "orders/order_rates.h"
#include "orders/order_validation.h"
#include "orders/order_write.h"
#include "orders/order_step.h"

#include <fmt/format.h>

#include <set>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

// Built in a loop because the dash takes several bytes in UTF-8, so the string constructor that
// repeats one char cannot make it.
const std::string kSeparator = [] {
  std::string s;
  for (int i = 0; i < 36; ++i) s += "─";
  return s;
}();

// Trimmed text as a JSON string for the log lines: an absent or blank field shows as a pair of
// quotes, and control characters appear escaped.
std::string quoted(const NullString& s) {
  std::string out;
  json::append_quoted(out, Trimmed(s));
  return out;
}

// True for an absent or blank number and for a placeholder: "LOCAL-17" is replaced, while "WS-17"
// would be kept.
bool needs_new_number(const NullString& n) {
  return !n.valid || Trimmed(n).empty() || n.value.starts_with("LOCAL-");
}

}  // namespace

// Writes one array value, so the writer must stand where a value is allowed, such as after a key.
// No results give an empty array.
void WriteLineResults(json::Writer& w, const std::vector<OrderLineResult>& results) {
  w.begin_array();
  for (const auto& r : results)
    w.begin_object().key("clientKey").string(r.ClientKey).key("orderLineID").string(r.OrderLineID).end_object();
  w.end_array();
}

// Checks the customer, reads the rates, then writes the header, the lines and their currency rows
// through one transaction that is committed last. A failure at any step throws before the commit
// is reached. The header is taken by value because the new identifier and number are written into
// it.
InsertedOrder InsertOrder(db::ErpDb& erp, const authz::CallerMarkets& markets, OrderHeader header,
                          std::vector<OrderDetail> lines, const std::optional<users::User>& user) {
  // Refused before anything is logged or looked up: the order never starts.
  if (!CustomerInScope(erp, markets, header.CurrAccCode.value)) throw Forbidden(header.CurrAccCode.value);
  logging::out("🟦 InsertOrder() BAŞLADI -----------------------------");
  // Rates are read before the transaction opens: no lock waits on them.
  // The new identifier is drawn first so that a rate warning can name the order.
  header.OrderHeaderID = NewUUID();
  HeaderRate rate = OrderHeaderRate(erp, header);
  FillLineRates(erp, header, rate, lines);

  auto tx = OrderStep("tx baslatilamadi: ", [&] { return erp.begin(); });
  // Taken once, so the header and all its lines carry the same user and time.
  const WriteStamp stamp{buildV3AuditUser(user), LocalNow()};

  logging::outf("🟩 Backend yeni OrderHeaderID üretti: {}", header.OrderHeaderID);

  if (needs_new_number(header.OrderNumber)) {
    logging::out("🟨 LOCAL numara geldi → gerçek WS numarası üretilecek...");
    std::string number = OrderStep("Gerçek sipariş numarası üretilemedi: ", [&] {
      // The number is drawn through the open transaction, not through erp, and only when the
      // request brought no usable one. An empty answer counts as a failure.
      auto rs = tx->query(db::erp_statement(sql::erp::order_number_next), {});
      if (rs.empty()) throw db::DbError("no number");
      return rs.rows.front().text(db::column_at(kOrderNumberColumns, "OrderNumber"));
    });
    logging::outf("🟩 Üretilen gerçek WS numarası: {}", number);
    // Must precede the header insert and the building of the result, since both take the number
    // from here.
    header.OrderNumber = {number, true};
  }

  logging::out("🟪 HEADER INSERT ÇALIŞIYOR...");
  OrderStep(
      "header insert hatasi: ",
      [&] { tx->query(db::erp_statement(sql::erp::order_header_insert), HeaderInsertParams(header, rate.rate, stamp)); },
      [](const std::exception& e) { logging::outf("❌ HEADER INSERT ERROR: {}", e.what()); });
  logging::outf("🟩 HEADER INSERT OK — ID: {}", header.OrderHeaderID);

  const auto& lineInsert = db::erp_statement(sql::erp::order_line_insert);
  InsertedOrder out{header.OrderHeaderID, header.OrderNumber.value, {}};
  std::set<std::string> seen;
  int n = 0;
  for (OrderDetail& line : lines) {
    ++n;
    logging::out(kSeparator);
    logging::outf("🟨 [INSERT] LINE {} — gelen OrderLineID={}", n, line.OrderLineID);
    std::string lineID = line.OrderLineID;
    // An id sent by the client is kept; only a line without one gets a new UUID.
    if (lineID.empty()) {
      lineID = NewUUID();
      logging::outf("🆕 Yeni LineID üretildi: {}", lineID);
    }
    std::string key = LineKey(line);
    double qty = line.Qty1.valid ? line.Qty1.value : 0;
    // The order of the tests matters: a key is recorded only for a line with a quantity. Two lines
    // of the same variant with quantities 5 and 3 fail at the second, while with 5 and 0 both
    // pass, and the zero line leaves no key behind.
    if (qty > 0 && !key.empty() && !seen.insert(key).second)
      throw db::DbError(fmt::format("Duplicate satır (comboKey={}, ClientKey={})", key, Trimmed(line.ClientKey)));
    // Lines without a quantity skip the variant check as well. For the others it runs before the
    // insert, so a refused variant stops the order before its line is written.
    if (qty > 0)
      OrderStep("", [&] { ValidateItemVariant(*tx, line); },
                [](const std::exception& e) { logging::outf("❌ VARIANT GUARD (INSERT): {}", e.what()); });
    logging::outf("🚨 INSERT LINE[{}] | LineID={} ClientKey={} Item={} Color={} Dim1={} Dim2={} Dim3={} Qty1={}", n,
                  lineID, Trimmed(line.ClientKey), quoted(line.ItemCode), quoted(line.ColorCode),
                  quoted(line.ItemDim1Code), quoted(line.ItemDim2Code), quoted(line.ItemDim3Code), qty);
    OrderStep(
        "line insert hatasi: ", [&] { tx->query(lineInsert, LineInsertParams(line, lineID, header.OrderHeaderID, stamp)); },
        [&](const std::exception& e) {
          logging::out("❌ INSERT LINE ERROR");
          logging::outf("💥 FAILED LINE | LineID={} ClientKey={} Item={} Color={} Dim1={} Dim2={} Dim3={}", lineID,
                        Trimmed(line.ClientKey), quoted(line.ItemCode), quoted(line.ColorCode),
                        quoted(line.ItemDim1Code), quoted(line.ItemDim2Code), quoted(line.ItemDim3Code));
          logging::outf("SQL ERROR: {}", e.what());
        });
    // The currency row is tied to the line by lineID, so it must use the id chosen above and not
    // line.OrderLineID, which may be empty.
    OrderStep("currency insert hatası: ", [&] {
      upsertLineCurrency(*tx, lineID, Trimmed(line.DocCurrencyCode), line.PriceExchangeRate.value, line.Price.value,
                         qty, line.LDisRate1.value, 0, line.VatRate.value, line, stamp.user);
    });
    // Lets the client match its own rows to the stored ids. Lines without a ClientKey are stored
    // but not reported, so this list can be shorter than the input.
    if (line.ClientKey.valid && !line.ClientKey.value.empty()) out.Lines.push_back({line.ClientKey.value, lineID});
  }

  logging::out("🟨 COMMIT EDİLİYOR...");
  // The result is returned only after this succeeds, so a caller that receives an id and number
  // has a committed order.
  OrderStep("", [&] { tx->commit(); },
            [](const std::exception& e) { logging::outf("❌ COMMIT ERROR: {}", e.what()); });
  logging::out("✅ COMMIT OK — INSERT ORDER BİTTİ");
  logging::out(kSeparator);
  return out;
}

}  // namespace korvel::orders
