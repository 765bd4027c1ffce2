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

std::vector<db::ErpColumn> OrderHeaderColumns() {
  std::vector<db::ErpColumn> out;
  OrderHeader h;
  VisitOrderHeader(h, [&out](std::string_view key, auto& field) {
    using Field = std::decay_t<decltype(field)>;
    db::ColumnClass type = db::ColumnClass::Text;  // identifiers too: the statement casts them to text
    if constexpr (std::is_same_v<Field, NullString>) {
      if (is_header_time_text(key)) type = db::ColumnClass::DateTime;
    } else if constexpr (std::is_same_v<Field, NullInt16> || std::is_same_v<Field, NullInt32>) {
      type = db::ColumnClass::Integer;
    } else if constexpr (std::is_same_v<Field, NullFloat64>) {
      type = db::ColumnClass::Decimal;
    } else if constexpr (std::is_same_v<Field, NullBool>) {
      type = db::ColumnClass::Bit;
    } else if constexpr (std::is_same_v<Field, CustomTime>) {
      type = db::ColumnClass::DateTime;
    }
    out.push_back({key, type});
  });
  return out;
}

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
  constexpr const auto& c = kOrderLineColumns;
  db::read_cell(row.cell(db::column_at(c, "OrderLineID")), d.OrderLineID);
  db::read_cell(row.cell(db::column_at(c, "SortOrder")), d.SortOrder);
  db::read_cell(row.cell(db::column_at(c, "ItemTypeCode")), d.ItemTypeCode);
  db::read_cell(row.cell(db::column_at(c, "ItemCode")), d.ItemCode);
  db::read_cell(row.cell(db::column_at(c, "ColorCode")), d.ColorCode);
  db::read_cell(row.cell(db::column_at(c, "ItemDim1Code")), d.ItemDim1Code);
  db::read_cell(row.cell(db::column_at(c, "ItemDim2Code")), d.ItemDim2Code);
  db::read_cell(row.cell(db::column_at(c, "ItemDim3Code")), d.ItemDim3Code);
  db::read_cell(row.cell(db::column_at(c, "Qty1")), d.Qty1);
  db::read_cell(row.cell(db::column_at(c, "Qty2")), d.Qty2);
  db::read_cell(row.cell(db::column_at(c, "Price")), d.Price);
  db::read_cell(row.cell(db::column_at(c, "DocCurrencyCode")), d.DocCurrencyCode);
  db::read_cell(row.cell(db::column_at(c, "RelationCurrencyCode")), d.RelationCurrencyCode);
  db::read_cell(row.cell(db::column_at(c, "PriceExchangeRate")), d.PriceExchangeRate);
  db::read_cell(row.cell(db::column_at(c, "DocPrice")), d.DocPrice);
  db::read_cell(row.cell(db::column_at(c, "DocAmount")), d.DocAmount);
  db::read_cell(row.cell(db::column_at(c, "LineDiscount")), d.LineDiscount);
  db::read_cell(row.cell(db::column_at(c, "TotalDiscount")), d.TotalDiscount);
  db::read_cell(row.cell(db::column_at(c, "TaxBase")), d.TaxBase);
  db::read_cell(row.cell(db::column_at(c, "Pct")), d.Pct);
  db::read_cell(row.cell(db::column_at(c, "VatAmount")), d.VatAmount);
  db::read_cell(row.cell(db::column_at(c, "VatDeducation")), d.VatDeducation);
  db::read_cell(row.cell(db::column_at(c, "NetAmount")), d.NetAmount);
  db::read_cell(row.cell(db::column_at(c, "LocalPrice")), d.LocalPrice);
  db::read_cell(row.cell(db::column_at(c, "LocalAmount")), d.LocalAmount);
  db::read_cell(row.cell(db::column_at(c, "VatRate")), d.VatRate);
  db::read_cell(row.cell(db::column_at(c, "PCTRate")), d.PCTRate);
  db::read_cell(row.cell(db::column_at(c, "DeliveryDate")), d.DeliveryDate);
  db::read_time_cell_as_text(row.cell(db::column_at(c, "PlannedDateOfLading")), d.PlannedDateOfLading);
  db::read_cell(row.cell(db::column_at(c, "LineDescription")), d.LineDescription);
  db::read_cell(row.cell(db::column_at(c, "IsClosed")), d.IsClosed);
  db::read_cell(row.cell(db::column_at(c, "CreatedUserName")), d.CreatedUserName);
  db::read_time_cell_as_text(row.cell(db::column_at(c, "CreatedDate")), d.CreatedDate);
  db::read_cell(row.cell(db::column_at(c, "LastUpdatedUserName")), d.LastUpdatedUserName);
  db::read_time_cell_as_text(row.cell(db::column_at(c, "LastUpdatedDate")), d.LastUpdatedDate);
  return d;
}

void AppendWithProductGroups(std::vector<OrderDetail>& lines, OrderDetail line,
                             const catalog::ProductGroupIndex& groups) {
  auto found = line.ItemCode.valid ? groups.find(catalog::ProductGroupKey(line.ItemCode.value)) : groups.end();
  if (found == groups.end()) {
    lines.push_back(std::move(line));
    return;
  }
  for (const auto& g : found->second) {
    OrderDetail& copy = lines.emplace_back(line);
    copy.UrunIlkGrubu = g.first;
    copy.UrunAnaGrubu = g.main;
    copy.UrunAltGrubu = g.sub;
    copy.Fit1 = g.fit1;
    copy.Fit2 = g.fit2;
  }
}

namespace {

// The lines' step of the read, and the product groups that belong to it.
void LogLinesError(const std::exception& e) { logging::logf("[GetOrderByID] lines error: {}", e.what()); }

// The header and the lines, read one after the other: each failure is
// logged as the step it happened in.
std::pair<std::optional<OrderHeader>, db::ResultSet> ReadStepByStep(db::ErpDb& erp, const db::Params& params) {
  auto header = OrderStep(
      "",
      [&]() -> std::optional<OrderHeader> {
        auto rs = erp.query(db::erp_statement(sql::erp::order_header), params);
        if (rs.empty()) return std::nullopt;
        // Several account description rows may match; the first one counts.
        return ReadOrderHeaderRow(rs.rows.front());
      },
      [](const std::exception& e) { logging::logf("[GetOrderByID] header error: {}", e.what()); });
  if (!header) return {std::nullopt, {}};
  return {std::move(header),
          OrderStep("", [&] { return erp.query(db::erp_statement(sql::erp::order_lines), params); }, LogLinesError)};
}

// Both reads in one round trip, where the adapter can: each round trip to
// a busy database waits for its turn, and this read is the hottest one.
// Should the batch fail, the reads run again step by step, which names the
// step that fails (or succeeds, when the failure was passing).
std::pair<std::optional<OrderHeader>, db::ResultSet> ReadHeaderAndLines(db::ErpDb& erp, const db::Params& params) {
  try {
    auto both = erp.query_batch(
        {&db::erp_statement(sql::erp::order_header), &db::erp_statement(sql::erp::order_lines)}, params);
    if (both.at(0).empty()) return {std::nullopt, {}};
    return {ReadOrderHeaderRow(both[0].rows.front()), std::move(both.at(1))};
  } catch (const std::exception&) {
    return ReadStepByStep(erp, params);
  }
}

}  // namespace

Order GetOrderByID(db::ErpDb& erp, catalog::ProductGroupCache& groups, std::string_view id) {
  logging::logf("[GetOrderByID] begin id={}", id);
  db::Params params{db::Param::str(id)};

  auto [header, lines] = ReadHeaderAndLines(erp, params);
  if (!header) {
    logging::logf("[GetOrderByID] not found: {}", id);
    throw OrderNotFound(id);
  }

  Order order{std::move(*header), {}};
  // The groups belong to the lines' read: when they cannot be read, the
  // lines cannot either. An order without lines needs none.
  std::shared_ptr<const catalog::ProductGroupIndex> product_groups;
  if (!lines.rows.empty()) product_groups = OrderStep("", [&] { return groups.Get(erp); }, LogLinesError);
  order.lines.reserve(lines.rows.size());
  for (const auto& row : lines.rows)
    AppendWithProductGroups(order.lines, OrderStep("line scan error: ", [&] { return ReadOrderLineRow(row); }),
                            *product_groups);
  logging::logf("[GetOrderByID] lines loaded count={}", order.lines.size());
  return order;
}

Order ReadOrderInScope(db::ErpDb& erp, catalog::ProductGroupCache& groups, CustomerScopeCache& scopes,
                       const authz::CallerMarkets& markets, std::string_view id) {
  Order order = GetOrderByID(erp, groups, id);
  if (!scopes.InScope(erp, markets, order.header.CurrAccCode.value)) throw OrderNotFound(id);
  return order;
}

bool OrderExists(db::ErpDb& erp, std::string_view id) {
  auto rs = erp.query(db::erp_statement(sql::erp::order_exists), {db::Param::str(id)});
  return !rs.empty() && rs.rows.front().int64(0) > 0;
}

}  // namespace korvel::orders
