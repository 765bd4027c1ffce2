/*
 * Works out the amounts of one order line and writes them with one or two statements.
 * ComputeLineCurrency goes from the base amount through discounts, tax base and VAT to the net
 * amount; a value sent with the line can replace a computed one, and later steps then build on it.
 * upsertLineCurrency writes the result and, for a currency other than TRY, a second set of amounts
 * multiplied by the rate.
 */
#include "orders/line_currency.h"

#include "base/utf8.h"
#include "sql/statements.h"

namespace korvel::orders {
namespace {

bool above_zero(const NullFloat64& v) { return v.valid && v.value > 0; }

}  // namespace

LineCurrencyAmounts ComputeLineCurrency(std::string cur, double rate, double price, double qty, double lDis,
                                        double tDis, double vatRate, const OrderDetail& line) {
  LineCurrencyAmounts a;
  a.currency = cur.empty() ? "TRY" : std::move(cur);
  a.rate = rate <= 0 ? 1 : rate;
  a.relation = line.RelationCurrencyCode.valid ? std::string(text::trim_space(line.RelationCurrencyCode.value)) : "";
  if (a.relation.empty()) a.relation = a.currency;
  a.lDis = line.LineDiscount.valid ? line.LineDiscount.value : lDis;
  a.tDis = line.TotalDiscount.valid ? line.TotalDiscount.value : tDis;

  bool lira = a.currency == "TRY";
  a.basePrice = lira && above_zero(line.LocalPrice) ? line.LocalPrice.value : price;
  a.amountBase = lira && above_zero(line.LocalAmount) ? line.LocalAmount.value : a.basePrice * qty;

  a.priceVI = above_zero(line.DocPrice) ? line.DocPrice.value : a.basePrice;
  a.amountVI = a.priceVI * qty;
  if (above_zero(line.DocAmount)) {
    a.amountVI = line.DocAmount.value;
    // The unit price follows the amount sent and overrides DocPrice: DocAmount 90 with qty 3 gives
    // 30. The test on qty avoids a division by zero.
    if (qty > 0) a.priceVI = line.DocAmount.value / qty;
  }

  // The discounts are percentages applied one after the other: 200 with 10 and 5 gives 180, then
  // 171, not 170. A VAT rate of 20 then makes vat 34.2 and, without a deduction, net 205.2.
  double afterLineDis = a.amountBase * (1 - a.lDis / 100);
  double afterTotalDis = afterLineDis * (1 - a.tDis / 100);
  a.taxBase = line.TaxBase.valid ? line.TaxBase.value : afterTotalDis;
  a.vat = line.VatAmount.valid ? line.VatAmount.value : vatRate * a.taxBase / 100;
  a.vatDeducation = line.VatDeducation.valid ? line.VatDeducation.value : 0;
  a.net = line.NetAmount.valid ? line.NetAmount.value : a.taxBase + a.vat - a.vatDeducation;
  a.pct = line.Pct.valid ? line.Pct.value : 0;
  // Without an amount from the client the amount with VAT is the net amount.
  if (!line.DocAmount.valid) {
    a.amountVI = a.net;
    if (qty > 0) a.priceVI = a.net / qty;
  }
  return a;
}

void upsertLineCurrency(db::ErpTx& tx, const std::string& lineID, const std::string& cur, double rate, double price,
                        double qty, double lDis, double tDis, double vatRate, const OrderDetail& line,
                        const std::string& auditUser) {
  auto a = ComputeLineCurrency(cur, rate, price, qty, lDis, tDis, vatRate, line);
  using db::Param;
  tx.query(db::erp_statement(sql::erp::line_currency_doc),
           {Param::str(lineID), Param::str(a.currency), Param::str(a.relation), Param::f64(a.rate),
            Param::f64(a.priceVI), Param::f64(a.amountVI), Param::f64(a.basePrice), Param::f64(a.amountBase),
            Param::f64(a.lDis), Param::f64(a.tDis), Param::f64(a.taxBase), Param::f64(a.pct), Param::f64(a.vat),
            Param::f64(a.vatDeducation), Param::f64(a.net), Param::str(auditUser)});
  if (a.currency == "TRY") return;
  double r = a.rate;
  // Money is multiplied by the rate, so a net of 10 at rate 30 becomes 300; the discount
  // percentages and pct are passed unchanged.
  tx.query(db::erp_statement(sql::erp::line_currency_try),
           {Param::str(lineID), Param::str(a.currency), Param::f64(r), Param::f64(a.priceVI * r),
            Param::f64(a.amountVI * r), Param::f64(a.basePrice * r), Param::f64(a.amountBase * r), Param::f64(a.lDis),
            Param::f64(a.tDis), Param::f64(a.taxBase * r), Param::f64(a.pct), Param::f64(a.vat * r),
            Param::f64(a.vatDeducation * r), Param::f64(a.net * r), Param::str(auditUser)});
}

}  // namespace korvel::orders
