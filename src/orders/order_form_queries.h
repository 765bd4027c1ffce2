#pragma once
// The two ERP reads of the order form.
#include "authz/piyasa_filter.h"
#include "db/erp.h"
#include "db/erp_columns.h"
#include "orders/order_form.h"

#include <string>
#include <vector>

namespace korvel::orders {

// The columns of the order form's header and lines (the first, the
// identifier cast to text, has no name).
inline constexpr db::ErpColumn kOrderFormHeaderColumns[] = {
    {"", db::ColumnClass::Text},
    {"OrderNumber", db::ColumnClass::Text},
    {"CurrAccCode", db::ColumnClass::Text},
    {"CurrAccDescription", db::ColumnClass::Text},
    {"DocCurrencyCode", db::ColumnClass::Text},
    {"OrderDate", db::ColumnClass::DateTime},
    {"Description", db::ColumnClass::Text},
    {"InternalDescription", db::ColumnClass::Text},
    {"OfficeCode", db::ColumnClass::Text},
    {"CreatedUserName", db::ColumnClass::Text},
    {"CustomerRep", db::ColumnClass::Text},
};
inline constexpr db::ErpColumn kOrderFormLineColumns[] = {
    {"", db::ColumnClass::Text},
    {"ItemCode", db::ColumnClass::Text},
    {"ColorCode", db::ColumnClass::Text},
    {"ItemDim1Code", db::ColumnClass::Text},
    {"ItemDim2Code", db::ColumnClass::Text},
    {"Qty1", db::ColumnClass::Decimal},
    {"Price", db::ColumnClass::Decimal},
    {"DocCurrencyCode", db::ColumnClass::Text},
    {"DeliveryDate", db::ColumnClass::DateTime},
    {"LineDescription", db::ColumnClass::Text},
    {"ProductAtt01Desc", db::ColumnClass::Text},
    {"ProductAtt02Desc", db::ColumnClass::Text},
    {"IsClosed", db::ColumnClass::Bit},
    {"WithHoldingTaxTypeCode", db::ColumnClass::Text},
    {"DOVCode", db::ColumnClass::Text},
    {"PlannedDateOfLading", db::ColumnClass::DateTime},
    {"CostCenterCode", db::ColumnClass::Text},
    {"VatCode", db::ColumnClass::Text},
    {"VatRate", db::ColumnClass::Decimal},
};

// Throws db::DbError when the order is missing ("sql: no rows in result
// set"), a text column is NULL, or the query fails.
OrderFormHeader getOrderHeaderFromDB(db::ErpDb& erp, const std::string& order_id);
// The header as the caller may see it: an order of a customer outside the
// caller's markets fails exactly like one that does not exist.
OrderFormHeader ReadOrderFormHeaderInScope(db::ErpDb& erp, const authz::CallerMarkets& markets,
                                           const std::string& order_id);
// The lines in line order; throws db::DbError when the query or a row read fails.
std::vector<OrderLineRaw> getOrderLinesFromDB(db::ErpDb& erp, const std::string& order_id);

}  // namespace korvel::orders
