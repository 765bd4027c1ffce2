/*
 * Turns an order header or line into the flat parameter list of one database write, choosing
 * column by column what stands in for a value the request left out. Binding is by position, so the
 * sequence of entries has to match the column sequence of the statement. The header lists are
 * spelled out in full, while both line lists are assembled from one shared block, around which the
 * ids and the audit stamp are slotted. Nothing is kept between calls; user and time come from the
 * WriteStamp, so writes given the same stamp carry the same audit values.
 */
#include "orders/order_columns.h"

#include "orders/order_keys.h"
#include "orders/order_params.h"

namespace korvel::orders {
namespace {

using db::Param;

// Without a second argument the fallback is the empty string; a column with its own default passes
// it, as the currency codes do with "TRY".
Param text(const NullString& v, const std::string& def = "") { return nullableString(v, def); }
Param trimmed(const NullString& v) { return Param::str(Trimmed(v)); }
Param as_sent_number(const NullFloat64& v) { return db::to_param(v); }
Param zero_or(const NullFloat64& v) { return NumberOr(v, 0); }

}  // namespace

// The rate is bound as handed in, not read from the header record. Flags fall back to false except
// IsCreditSale and IsCreditableConfirmed, which fall back to true; a missing confirming user or
// date is filled from the stamp. The stamp is bound twice near the end, for creation and for last
// update, so both start out equal on a new order.
db::Params HeaderInsertParams(const OrderHeader& h, double rate, const WriteStamp& s) {
  return {
      Param::str(h.OrderHeaderID),
      WholeOr(h.OrderTypeCode, 1),
      text(h.ProcessCode, "WS"),
      text(h.OrderNumber),
      FlagOr(h.IsCancelOrder, false),
      nullableDateString(h.OrderDate),
      TextOrNull(h.OrderTime),
      text(h.DocumentNumber),
      WholeOr(h.PaymentTerm, 0),
      nullableDateString(h.AverageDueDate),
      text(h.Description),
      text(h.InternalDescription),
      WholeOr(h.CurrAccTypeCode, 0),
      text(h.CurrAccCode),
      nullableUUID(h.SubCurrAccID),
      nullableUUID(h.ContactID),
      text(h.ShipmentMethodCode),
      nullableUUID(h.ShippingPostalAddressID),
      nullableUUID(h.BillingPostalAddressID),
      nullableUUID(h.GuarantorContactID),
      nullableUUID(h.GuarantorContactID2),
      text(h.RoundsmanCode),
      text(h.DeliveryCompanyCode),
      WholeOr(h.TaxTypeCode, 0),
      text(h.WithHoldingTaxTypeCode),
      text(h.DOVCode),
      WholeOr(h.TaxExemptionCode, 0),
      WholeOr(h.CompanyCode, 1),
      text(h.OfficeCode, "101"),
      WholeOr(h.StoreTypeCode, 5),
      text(h.StoreCode),
      WholeOr(h.POSTerminalID, 0),
      text(h.WarehouseCode, "1-0-12"),
      text(h.ToWarehouseCode),
      WholeOr(h.OrdererCompanyCode, 1),
      text(h.OrdererOfficeCode, "101"),
      text(h.OrdererStoreCode),
      text(h.GLTypeCode),
      text(h.DocCurrencyCode, "TRY"),
      text(h.LocalCurrencyCode, "TRY"),
      Param::f64(rate),
      zero_or(h.TDisRate1),
      zero_or(h.TDisRate2),
      zero_or(h.TDisRate3),
      zero_or(h.TDisRate4),
      zero_or(h.TDisRate5),
      WholeOr(h.DiscountReasonCode, 0),
      zero_or(h.SurplusOrderQtyToleranceRate),
      text(h.ImportFileNumber),
      text(h.ExportFileNumber),
      text(h.IncotermCode1),
      text(h.IncotermCode2),
      text(h.LettersOfCreditNumber),
      text(h.PaymentMethodCode),
      FlagOr(h.IsInclutedVat, false),
      FlagOr(h.IsCreditSale, true),
      FlagOr(h.IsCreditableConfirmed, true),
      text(h.CreditableConfirmedUser, s.user),
      TimeOrNow(h.CreditableConfirmedDate, s.now),
      FlagOr(h.IsSalesViaInternet, false),
      FlagOr(h.IsSuspended, false),
      FlagOr(h.IsCompleted, false),
      FlagOr(h.IsPrinted, false),
      FlagOr(h.IsLocked, false),
      FlagOr(h.UserLocked, false),
      FlagOr(h.IsClosed, false),
      text(h.ApplicationCode, "Order"),
      nullableUUID(h.ApplicationID),
      // Who created the order and when is the service's to say.
      Param::str(s.user),
      Param::time(s.now),
      Param::str(s.user),
      Param::time(s.now),
      FlagOr(h.IsProposalBased, false),
  };
}

// Binds a small part of the header: dates, descriptions, currencies, the rate and the update
// stamp. The customer, the warehouse and the flags are not among the parameters, so values sent
// for them do not reach the database through this list.
db::Params HeaderUpdateParams(const OrderHeader& h, double rate, const WriteStamp& s) {
  return {
      nullableDateString(h.OrderDate),
      TextOrNull(h.OrderTime),
      nullableDateString(h.AverageDueDate),
      text(h.Description),
      text(h.InternalDescription),
      text(h.DocCurrencyCode, "TRY"),
      text(h.LocalCurrencyCode, "TRY"),
      Param::f64(rate),
      Param::str(s.user),
      Param::time(s.now),
      Param::str(h.OrderHeaderID),
  };
}

namespace {

// The columns the line insert and the line update both write, in the
// order both statements list them: SortOrder to BaseStoreCode, then the
// three after the audit columns. Kept in one place so that the two writes
// of a line cannot drift apart.
struct SharedLineColumns {
  db::Params values;  // SortOrder .. BaseStoreCode
  // Held apart from values because the audit columns stand between the two blocks in both
  // statements.
  db::Params tail;    // SurplusOrderQtyToleranceRate, WithHoldingTaxTypeCode, DOVCode
};

// A new line keeps an absent quantity absent (NULL); an update writes 0.
enum class AbsentQuantity { null, zero };

SharedLineColumns LineColumns(const OrderDetail& l, const WriteStamp& s, AbsentQuantity absent) {
  // Used for the two quantities and the two cancelled quantities. With Qty1 missing, an insert
  // passes the absence on and an update binds 0; prices and rates go through zero_or in both
  // writes.
  auto qty = [absent](const NullFloat64& v) { return absent == AbsentQuantity::null ? as_sent_number(v) : zero_or(v); };
  return {
      {
          db::to_param(l.SortOrder),
          db::to_param(l.ItemTypeCode),
          text(l.ItemCode),
          trimmed(l.ColorCode),
          trimmed(l.ItemDim1Code),
          trimmed(l.ItemDim2Code),
          text(l.ItemDim3Code),
          qty(l.Qty1),
          qty(l.Qty2),
          qty(l.CancelQty1),
          qty(l.CancelQty2),
          text(l.OrderCancelReasonCode),
          TimeOrNow(l.DeliveryDate, s.now),
          nullableDateString(l.PlannedDateOfLading),
          text(l.LineDescription),
          text(l.UsedBarcode),
          text(l.CostCenterCode),
          Param::str(normalizeVatCode(l.VatCode)),
          zero_or(l.VatRate),
          Param::str("%0"),
          zero_or(l.PCTRate),
          zero_or(l.LDisRate1),
          zero_or(l.LDisRate2),
          zero_or(l.LDisRate3),
          zero_or(l.LDisRate4),
          zero_or(l.LDisRate5),
          text(l.DocCurrencyCode, "TRY"),
          text(l.PriceCurrencyCode, "TRY"),
          zero_or(l.PriceExchangeRate),
          zero_or(l.Price),
          text(l.BaseProcessCode),
          text(l.BaseOrderNumber),
          db::to_param(l.BaseCustomerTypeCode),
          text(l.BaseCustomerCode),
          nullableUUID(l.BaseSubCurrAccID),
          text(l.BaseStoreCode),
      },
      {
          zero_or(l.SurplusOrderQtyToleranceRate),
          text(l.WithHoldingTaxTypeCode),
          text(l.DOVCode),
      },
  };
}

// Takes more by value, so callers can pass a braced list or move a whole block in; its elements
// are then moved to the end of out.
void append(db::Params& out, db::Params more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

// The line id leads, then 36 shared values, the header id with the stamp bound twice, and the
// tail: 1 + 36 + 5 + 3 = 45. Both blocks of shared are moved out, so it must not be read
// afterwards.
db::Params LineInsertParams(const OrderDetail& l, const std::string& lineID, const std::string& headerID,
                            const WriteStamp& s) {
  auto shared = LineColumns(l, s, AbsentQuantity::null);
  db::Params out{Param::str(lineID)};
  append(out, std::move(shared.values));
  append(out, {Param::str(headerID), Param::str(s.user), Param::time(s.now), Param::str(s.user), Param::time(s.now)});
  append(out, std::move(shared.tail));
  return out;
}

// Here both ids close the list and the stamp is bound once, as the updater: 36 + 2 + 3 + 2 = 43.
// The creator is not bound again.
db::Params LineUpdateParams(const OrderDetail& l, const std::string& lineID, const std::string& headerID,
                            const WriteStamp& s) {
  auto shared = LineColumns(l, s, AbsentQuantity::zero);
  db::Params out = std::move(shared.values);
  append(out, {Param::str(s.user), Param::time(s.now)});
  append(out, std::move(shared.tail));
  append(out, {Param::str(lineID), Param::str(headerID)});
  return out;
}

}  // namespace korvel::orders
