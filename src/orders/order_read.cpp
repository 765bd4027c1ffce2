#include "orders/order_read.h"

#include "base/log.h"
#include "orders/order_step.h"

#include <optional>

#include <type_traits>
#include "sql/statements.h"

namespace korvel::orders {
namespace {

// Date and time columns that the header keeps as text: the front-end gets
// them in RFC 3339 form whatever the database's own text form is.
bool is_header_time_text(std::string_view key) {
  return key == "OrderDate" || key == "OrderTime" || key == "AverageDueDate" || key == "CreatedDate" ||
         key == "LastUpdatedDate";
}

// Reads the columns of a row one after another.
class Columns {
 public:
  explicit Columns(const db::Row& row) : row_(row) {}
  template <typename T>
  Columns& operator>>(T& field) {
    db::read_cell(row_.cell(next_++), field);
    return *this;
  }
  Columns& time_text(NullString& field) {
    db::read_time_cell_as_text(row_.cell(next_++), field);
    return *this;
  }

 private:
  const db::Row& row_;
  size_t next_ = 0;
};

}  // namespace

OrderHeader ReadOrderHeaderRow(const db::Row& row) {
  OrderHeader h;
  Columns cols(row);
  VisitOrderHeader(h, [&cols](std::string_view key, auto& field) {
    if constexpr (std::is_same_v<std::decay_t<decltype(field)>, NullString>) {
      if (is_header_time_text(key)) {
        cols.time_text(field);
        return;
      }
    }
    cols >> field;
  });
  return h;
}

OrderDetail ReadOrderLineRow(const db::Row& row) {
  OrderDetail d;
  Columns cols(row);
  cols >> d.OrderLineID >> d.SortOrder >> d.ItemTypeCode >> d.ItemCode >> d.ColorCode >> d.ItemDim1Code >>
      d.ItemDim2Code >> d.ItemDim3Code >> d.Qty1 >> d.Qty2;
  cols >> d.Price >> d.DocCurrencyCode >> d.RelationCurrencyCode >> d.PriceExchangeRate >> d.DocPrice >>
      d.DocAmount >> d.LineDiscount >> d.TotalDiscount >> d.TaxBase >> d.Pct >> d.VatAmount >> d.VatDeducation >>
      d.NetAmount >> d.LocalPrice >> d.LocalAmount;
  cols >> d.VatRate >> d.PCTRate >> d.DeliveryDate;
  cols.time_text(d.PlannedDateOfLading);
  cols >> d.LineDescription >> d.IsClosed >> d.CreatedUserName;
  cols.time_text(d.CreatedDate);
  cols >> d.LastUpdatedUserName;
  cols.time_text(d.LastUpdatedDate);
  cols >> d.UrunIlkGrubu >> d.UrunAnaGrubu >> d.UrunAltGrubu >> d.Fit1 >> d.Fit2;
  return d;
}

Order GetOrderByID(db::ErpDb& erp, std::string_view id) {
  logging::logf("[GetOrderByID] begin id={}", id);
  db::Params params{db::Param::str(id)};

  auto header = OrderStep(
      "",
      [&]() -> std::optional<OrderHeader> {
        auto rs = erp.query(db::erp_statement(sql::erp::order_header), params);
        if (rs.empty()) return std::nullopt;
        // Several account description rows may match; the first one counts.
        return ReadOrderHeaderRow(rs.rows.front());
      },
      [](const std::exception& e) { logging::logf("[GetOrderByID] header error: {}", e.what()); });
  if (!header) {
    logging::logf("[GetOrderByID] not found: {}", id);
    throw OrderNotFound(id);
  }

  Order order{std::move(*header), {}};
  db::ResultSet lines = OrderStep("", [&] { return erp.query(db::erp_statement(sql::erp::order_lines), params); },
                                  [](const std::exception& e) { logging::logf("[GetOrderByID] lines error: {}", e.what()); });
  order.lines.reserve(lines.rows.size());
  for (const auto& row : lines.rows)
    order.lines.push_back(OrderStep("line scan error: ", [&] { return ReadOrderLineRow(row); }));
  logging::logf("[GetOrderByID] lines loaded count={}", order.lines.size());
  return order;
}

Order ReadOrderInScope(db::ErpDb& erp, const authz::CallerMarkets& markets, std::string_view id) {
  Order order = GetOrderByID(erp, id);
  if (!CustomerInScope(erp, markets, order.header.CurrAccCode.value)) throw OrderNotFound(id);
  return order;
}

bool OrderExists(db::ErpDb& erp, std::string_view id) {
  auto rs = erp.query(db::erp_statement(sql::erp::order_exists), {db::Param::str(id)});
  return !rs.empty() && rs.rows.front().int64(0) > 0;
}

}  // namespace korvel::orders
