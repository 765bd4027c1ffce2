/*
 * Holds an order's header and line as plain fields, and gives each record one visitor that hands
 * every field with its key to a callback. Both JSON directions run through these visitors. The
 * database read uses the header's visitor as well, both to list the columns and to fill the record
 * cell by cell, so its order of calls must match the header query. Lines are filled by column name
 * instead, and then get their product groups from a separate index.
 */
#pragma once
// The two records through which an order travels between the front-end and
// the service: the ERP order header and one order line. Field names are the
// ERP's own column names and are also the JSON keys (except ClientKey,
// written as "clientKey"); fields are written in declaration order.
#include "db/nullable.h"
#include "base/json_writer.h"

#include <boost/json/object.hpp>

#include <string>

namespace korvel::orders {

using db::CustomTime;
using db::NullBool;
using db::NullFloat64;
using db::NullInt16;
using db::NullInt32;
using db::NullString;
using db::NullTime;
using db::NullUUID;

// A field's type also decides its column class in OrderHeaderColumns: the integer types give
// Integer, NullFloat64 Decimal, NullBool Bit, CustomTime DateTime, and the rest Text, save five
// NullString fields picked out by key. Changing a type here therefore changes what the header
// query must return.
struct OrderHeader {
  std::string OrderHeaderID;
  NullInt16 OrderTypeCode;
  NullString ProcessCode;
  NullString OrderNumber;
  NullBool IsCancelOrder;
  // Text, yet read from a date-time column: is_header_time_text picks it by key, so renaming the
  // key would make it plain text. In a request ReadableHeaderDates cuts it to the date:
  // "2026-12-15T00:00:00Z" becomes "2026-12-15".
  NullString OrderDate;
  // Answered as a full timestamp but bound as a time of day: "0001-01-01T11:51:00Z" in a request
  // is reduced to "11:51:00", "11:51" stays as sent, and a date alone is refused.
  NullString OrderTime;
  NullString DocumentNumber;
  NullInt16 PaymentTerm;
  NullString AverageDueDate;
  NullString Description;
  NullString InternalDescription;
  NullInt16 CurrAccTypeCode;
  // ReadOrderInScope checks this code against the caller's markets; a customer outside them makes
  // the whole order count as not found.
  NullString CurrAccCode;
  NullString CurrAccDescription;  // read only, from the account description table
  NullUUID SubCurrAccID;
  NullUUID ContactID;
  NullString ShipmentMethodCode;
  NullUUID ShippingPostalAddressID;
  NullUUID BillingPostalAddressID;
  NullUUID GuarantorContactID;
  NullUUID GuarantorContactID2;
  NullString RoundsmanCode;
  NullString DeliveryCompanyCode;
  NullInt16 TaxTypeCode;
  NullString WithHoldingTaxTypeCode;
  NullString DOVCode;
  NullInt16 TaxExemptionCode;
  NullInt32 CompanyCode;
  NullString OfficeCode;
  NullInt16 StoreTypeCode;
  NullString StoreCode;
  NullInt16 POSTerminalID;
  NullString WarehouseCode;
  NullString ToWarehouseCode;
  NullInt32 OrdererCompanyCode;
  NullString OrdererOfficeCode;
  NullString OrdererStoreCode;
  NullString GLTypeCode;
  NullString DocCurrencyCode;
  NullString LocalCurrencyCode;
  NullFloat64 ExchangeRate;
  NullFloat64 TDisRate1;
  NullFloat64 TDisRate2;
  NullFloat64 TDisRate3;
  NullFloat64 TDisRate4;
  NullFloat64 TDisRate5;
  NullInt16 DiscountReasonCode;
  NullFloat64 SurplusOrderQtyToleranceRate;
  NullString ImportFileNumber;
  NullString ExportFileNumber;
  NullString IncotermCode1;
  NullString IncotermCode2;
  NullString LettersOfCreditNumber;
  NullString PaymentMethodCode;
  NullBool IsInclutedVat;  // the ERP's column name, spelled so
  NullBool IsCreditSale;
  NullBool IsCreditableConfirmed;
  NullString CreditableConfirmedUser;
  // Its CustomTime type, not its key, makes this a date-time column. Request text is rewritten to
  // RFC 3339 with its zone, and a time without a date is refused.
  CustomTime CreditableConfirmedDate;
  NullBool IsSalesViaInternet;
  NullBool IsSuspended;
  NullBool IsCompleted;
  NullBool IsPrinted;
  NullBool IsLocked;
  NullBool UserLocked;
  NullBool IsClosed;
  NullString ApplicationCode;
  NullUUID ApplicationID;
  NullString CreatedUserName;
  // Read as RFC 3339 text like OrderDate, but ReadableHeaderDates does not rewrite it in a
  // request.
  NullString CreatedDate;
  NullString LastUpdatedUserName;
  NullString LastUpdatedDate;
  NullBool IsProposalBased;
};

// ReadOrderLineRow fills only the fields listed in kOrderLineColumns. Others, such as ComboKey,
// CancelQty1, VatCode or SalespersonCode, keep their default in an order read from the database,
// so an unset value there says nothing about the stored row.
struct OrderDetail {
  // Not unique within a read order: an item with two product rows yields two records that share
  // this id, the quantities and the amounts and differ only in their groups. Code that adds up
  // lines has to allow for that.
  std::string OrderLineID;  // empty for a line the client has not stored yet
  NullString ClientKey;     // JSON "clientKey"; echoed back by creation and update
  NullString ComboKey;
  NullInt32 SortOrder;
  NullInt16 ItemTypeCode;
  // The key to the product groups: when it is null or has no product row, AppendWithProductGroups
  // keeps the line once and leaves its groups unset.
  NullString ItemCode;
  NullString ColorCode;
  NullString ItemDim1Code;
  NullString ItemDim2Code;
  NullString ItemDim3Code;
  NullFloat64 Qty1;
  NullFloat64 Qty2;
  NullFloat64 CancelQty1;
  NullFloat64 CancelQty2;
  NullTime CancelDate;
  NullString OrderCancelReasonCode;
  NullTime ClosedDate;
  NullBool IsClosed;
  NullString SalespersonCode;
  NullString PaymentPlanCode;
  NullString PurchasePlanCode;
  NullTime DeliveryDate;
  // Text, unlike DeliveryDate, and reduced to a date in requests. Unreadable text on the third
  // line is reported as lines[2].PlannedDateOfLading.
  NullString PlannedDateOfLading;
  NullString LineDescription;
  NullString UsedBarcode;
  NullString CostCenterCode;
  NullString VatCode;
  NullFloat64 VatRate;
  NullString PCTCode;
  NullFloat64 PCTRate;
  NullFloat64 LDisRate1;
  NullFloat64 LDisRate2;
  NullFloat64 LDisRate3;
  NullFloat64 LDisRate4;
  NullFloat64 LDisRate5;
  NullString DocCurrencyCode;
  NullString RelationCurrencyCode;
  NullString PriceCurrencyCode;
  NullFloat64 PriceExchangeRate;
  NullFloat64 Price;
  NullString PriceListLineID;
  NullString BaseProcessCode;
  NullString BaseOrderNumber;
  NullInt32 BaseCustomerTypeCode;
  NullString BaseCustomerCode;
  NullString BaseSubCurrAccID;
  NullString BaseStoreCode;
  NullString SupportRequestHeaderID;
  // Not a column of the line query, so it stays empty in lines read by GetOrderByID; the order's
  // header carries the id.
  std::string OrderHeaderID;
  NullInt32 OrderLineSumID;
  NullInt32 OrderLineBOMID;
  NullString CreatedUserName;
  NullString CreatedDate;
  NullString LastUpdatedUserName;
  NullString LastUpdatedDate;
  NullFloat64 SurplusOrderQtyToleranceRate;
  NullString PurchaseRequisitionLineID;
  NullString WithHoldingTaxTypeCode;
  NullString DOVCode;
  NullString OrderLineLinkedProductID;
  // This and the next four fields come from the product group index, and AppendWithProductGroups
  // sets them on each copy of the line.
  NullString UrunIlkGrubu;
  NullString UrunAnaGrubu;
  NullString UrunAltGrubu;
  NullString Fit1;
  NullString Fit2;
  // Money of the line's currency rows.
  NullFloat64 DocPrice;
  NullFloat64 DocAmount;
  NullFloat64 LocalPrice;
  NullFloat64 LocalAmount;
  NullFloat64 LineDiscount;
  NullFloat64 TotalDiscount;
  NullFloat64 TaxBase;
  NullFloat64 VatAmount;
  NullFloat64 VatDeducation;
  NullFloat64 NetAmount;
  // Declared after the amounts but listed between TaxBase and VatAmount in kOrderLineColumns; the
  // two orders may differ because line cells are found by name.
  NullFloat64 Pct;
};

// Calls f(json_key, field) for every field in declaration order (the order
// of the JSON form and of the header query's columns).
template <typename Header, typename F>
void VisitOrderHeader(Header& h, F&& f) {
  // Each call also moves ReadOrderHeaderRow's cursor on by one cell: this one takes cell 0,
  // OrderTypeCode cell 1, ProcessCode cell 2. Adding, dropping or swapping a call without the same
  // change in the header statement puts cells into the wrong fields.
  f("OrderHeaderID", h.OrderHeaderID);
  f("OrderTypeCode", h.OrderTypeCode);
  f("ProcessCode", h.ProcessCode);
  f("OrderNumber", h.OrderNumber);
  f("IsCancelOrder", h.IsCancelOrder);
  f("OrderDate", h.OrderDate);
  f("OrderTime", h.OrderTime);
  f("DocumentNumber", h.DocumentNumber);
  f("PaymentTerm", h.PaymentTerm);
  f("AverageDueDate", h.AverageDueDate);
  f("Description", h.Description);
  f("InternalDescription", h.InternalDescription);
  f("CurrAccTypeCode", h.CurrAccTypeCode);
  f("CurrAccCode", h.CurrAccCode);
  f("CurrAccDescription", h.CurrAccDescription);
  f("SubCurrAccID", h.SubCurrAccID);
  f("ContactID", h.ContactID);
  f("ShipmentMethodCode", h.ShipmentMethodCode);
  f("ShippingPostalAddressID", h.ShippingPostalAddressID);
  f("BillingPostalAddressID", h.BillingPostalAddressID);
  f("GuarantorContactID", h.GuarantorContactID);
  f("GuarantorContactID2", h.GuarantorContactID2);
  f("RoundsmanCode", h.RoundsmanCode);
  f("DeliveryCompanyCode", h.DeliveryCompanyCode);
  f("TaxTypeCode", h.TaxTypeCode);
  f("WithHoldingTaxTypeCode", h.WithHoldingTaxTypeCode);
  f("DOVCode", h.DOVCode);
  f("TaxExemptionCode", h.TaxExemptionCode);
  f("CompanyCode", h.CompanyCode);
  f("OfficeCode", h.OfficeCode);
  f("StoreTypeCode", h.StoreTypeCode);
  f("StoreCode", h.StoreCode);
  f("POSTerminalID", h.POSTerminalID);
  f("WarehouseCode", h.WarehouseCode);
  f("ToWarehouseCode", h.ToWarehouseCode);
  f("OrdererCompanyCode", h.OrdererCompanyCode);
  f("OrdererOfficeCode", h.OrdererOfficeCode);
  f("OrdererStoreCode", h.OrdererStoreCode);
  f("GLTypeCode", h.GLTypeCode);
  f("DocCurrencyCode", h.DocCurrencyCode);
  f("LocalCurrencyCode", h.LocalCurrencyCode);
  f("ExchangeRate", h.ExchangeRate);
  f("TDisRate1", h.TDisRate1);
  f("TDisRate2", h.TDisRate2);
  f("TDisRate3", h.TDisRate3);
  f("TDisRate4", h.TDisRate4);
  f("TDisRate5", h.TDisRate5);
  f("DiscountReasonCode", h.DiscountReasonCode);
  f("SurplusOrderQtyToleranceRate", h.SurplusOrderQtyToleranceRate);
  f("ImportFileNumber", h.ImportFileNumber);
  f("ExportFileNumber", h.ExportFileNumber);
  f("IncotermCode1", h.IncotermCode1);
  f("IncotermCode2", h.IncotermCode2);
  f("LettersOfCreditNumber", h.LettersOfCreditNumber);
  f("PaymentMethodCode", h.PaymentMethodCode);
  // Clients must send the key in this spelling too, since the lookup forgives only a difference in
  // case.
  f("IsInclutedVat", h.IsInclutedVat);
  f("IsCreditSale", h.IsCreditSale);
  f("IsCreditableConfirmed", h.IsCreditableConfirmed);
  f("CreditableConfirmedUser", h.CreditableConfirmedUser);
  f("CreditableConfirmedDate", h.CreditableConfirmedDate);
  f("IsSalesViaInternet", h.IsSalesViaInternet);
  f("IsSuspended", h.IsSuspended);
  f("IsCompleted", h.IsCompleted);
  f("IsPrinted", h.IsPrinted);
  f("IsLocked", h.IsLocked);
  f("UserLocked", h.UserLocked);
  f("IsClosed", h.IsClosed);
  f("ApplicationCode", h.ApplicationCode);
  f("ApplicationID", h.ApplicationID);
  f("CreatedUserName", h.CreatedUserName);
  f("CreatedDate", h.CreatedDate);
  f("LastUpdatedUserName", h.LastUpdatedUserName);
  f("LastUpdatedDate", h.LastUpdatedDate);
  f("IsProposalBased", h.IsProposalBased);
}

// Calls f(json_key, field) for every line field in declaration order.
template <typename Detail, typename F>
void VisitOrderDetail(Detail& d, F&& f) {
  f("OrderLineID", d.OrderLineID);
  // The one line key that differs from its field's name. A body with "ClientKey" is still
  // understood, because the lookup falls back to ignoring case.
  f("clientKey", d.ClientKey);
  f("ComboKey", d.ComboKey);
  f("SortOrder", d.SortOrder);
  f("ItemTypeCode", d.ItemTypeCode);
  f("ItemCode", d.ItemCode);
  f("ColorCode", d.ColorCode);
  f("ItemDim1Code", d.ItemDim1Code);
  f("ItemDim2Code", d.ItemDim2Code);
  f("ItemDim3Code", d.ItemDim3Code);
  f("Qty1", d.Qty1);
  f("Qty2", d.Qty2);
  f("CancelQty1", d.CancelQty1);
  f("CancelQty2", d.CancelQty2);
  f("CancelDate", d.CancelDate);
  f("OrderCancelReasonCode", d.OrderCancelReasonCode);
  f("ClosedDate", d.ClosedDate);
  f("IsClosed", d.IsClosed);
  f("SalespersonCode", d.SalespersonCode);
  f("PaymentPlanCode", d.PaymentPlanCode);
  f("PurchasePlanCode", d.PurchasePlanCode);
  f("DeliveryDate", d.DeliveryDate);
  f("PlannedDateOfLading", d.PlannedDateOfLading);
  f("LineDescription", d.LineDescription);
  f("UsedBarcode", d.UsedBarcode);
  f("CostCenterCode", d.CostCenterCode);
  f("VatCode", d.VatCode);
  f("VatRate", d.VatRate);
  f("PCTCode", d.PCTCode);
  f("PCTRate", d.PCTRate);
  f("LDisRate1", d.LDisRate1);
  f("LDisRate2", d.LDisRate2);
  f("LDisRate3", d.LDisRate3);
  f("LDisRate4", d.LDisRate4);
  f("LDisRate5", d.LDisRate5);
  f("DocCurrencyCode", d.DocCurrencyCode);
  f("RelationCurrencyCode", d.RelationCurrencyCode);
  f("PriceCurrencyCode", d.PriceCurrencyCode);
  f("PriceExchangeRate", d.PriceExchangeRate);
  f("Price", d.Price);
  f("PriceListLineID", d.PriceListLineID);
  f("BaseProcessCode", d.BaseProcessCode);
  f("BaseOrderNumber", d.BaseOrderNumber);
  f("BaseCustomerTypeCode", d.BaseCustomerTypeCode);
  f("BaseCustomerCode", d.BaseCustomerCode);
  f("BaseSubCurrAccID", d.BaseSubCurrAccID);
  f("BaseStoreCode", d.BaseStoreCode);
  f("SupportRequestHeaderID", d.SupportRequestHeaderID);
  f("OrderHeaderID", d.OrderHeaderID);
  f("OrderLineSumID", d.OrderLineSumID);
  f("OrderLineBOMID", d.OrderLineBOMID);
  f("CreatedUserName", d.CreatedUserName);
  f("CreatedDate", d.CreatedDate);
  f("LastUpdatedUserName", d.LastUpdatedUserName);
  f("LastUpdatedDate", d.LastUpdatedDate);
  f("SurplusOrderQtyToleranceRate", d.SurplusOrderQtyToleranceRate);
  f("PurchaseRequisitionLineID", d.PurchaseRequisitionLineID);
  f("WithHoldingTaxTypeCode", d.WithHoldingTaxTypeCode);
  f("DOVCode", d.DOVCode);
  f("OrderLineLinkedProductID", d.OrderLineLinkedProductID);
  f("UrunIlkGrubu", d.UrunIlkGrubu);
  f("UrunAnaGrubu", d.UrunAnaGrubu);
  f("UrunAltGrubu", d.UrunAltGrubu);
  f("Fit1", d.Fit1);
  f("Fit2", d.Fit2);
  f("DocPrice", d.DocPrice);
  f("DocAmount", d.DocAmount);
  f("LocalPrice", d.LocalPrice);
  f("LocalAmount", d.LocalAmount);
  f("LineDiscount", d.LineDiscount);
  f("TotalDiscount", d.TotalDiscount);
  f("TaxBase", d.TaxBase);
  f("VatAmount", d.VatAmount);
  f("VatDeducation", d.VatDeducation);
  f("NetAmount", d.NetAmount);
  f("Pct", d.Pct);
}

// JSON objects of the records, fields in declaration order.
void WriteOrderHeader(json::Writer& w, const OrderHeader& h);
// Writes one complete object in which unset fields keep their keys; an array around several lines
// is the caller's to open and close.
void WriteOrderDetail(json::Writer& w, const OrderDetail& d);

// Records from request bodies: absent keys keep the zero value, keys match
// exactly first and otherwise without regard to case; a value of the wrong
// form throws json::DecodeError.
OrderHeader ReadOrderHeader(const boost::json::object& obj);
// ReadableLineDates changes the JSON object in place, so it has to run on the same object before
// this call for its rewritten dates to reach the record.
OrderDetail ReadOrderDetail(const boost::json::object& obj);

}  // namespace korvel::orders
