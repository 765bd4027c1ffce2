/*
 * Folds raw order lines into grid rows and derives from them what the form prints: size columns,
 * totals and main-group sums. normalizeOrderLinesForPdf comes first; its rows then feed
 * buildCategorySizeMap, computeTotals and groupRowsByMain, while the VAT rate is taken from the
 * raw lines. One static table of size groups supplies codes, titles and default sizes. Groups
 * point into the row vector instead of copying it, so that vector must stay alive and unchanged
 * while they are in use.
 */
#include "orders/order_form.h"

#include "base/utf8.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <tuple>

namespace korvel::orders {
namespace {

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

// Both ends are included: 38 to 68 gives (68 - 38) / 2 + 1 = 16 labels.
std::vector<std::string> evenSizes(int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; n += 2) out.push_back(std::to_string(n));
  return out;
}

struct Category {
  std::string code;
  std::string word;
  std::vector<std::string> sizes;
};

// Built once, on the first call. The sequence of entries is the sequence of the grid header's
// lines, because categoryOrder copies it from here.
const std::vector<Category>& categories() {
  static const std::vector<Category> all = {
      {"ayk", "AYAKKABI", {"39", "40", "41", "42", "43", "44", "45"}},
      {"yas", "YAŞ", {"2", "4", "6", "8", "10", "12", "14"}},
      {"pan", "PANTOLON", evenSizes(38, 68)},
      {"gom", "GÖMLEK", {"XS", "S", "M", "L", "XL", "2XL", "3XL", "4XL", "5XL", "6XL", "7XL"}},
      {"tak", "TAKIM ELBİSE", evenSizes(44, 74)},
      {"aksbir", "AKSESUAR", {"", "44", "STD", "110", "115", "120", "125", "130", "135"}},
  };
  return all;
}

// Matches the code exactly, case included. The pointer leads into the static table and so stays
// valid; an unknown code gives nullptr.
const Category* findCategory(const std::string& code) {
  for (const auto& c : categories())
    if (c.code == code) return &c;
  return nullptr;
}

}  // namespace

const std::vector<std::string>& categoryOrder() {
  static const std::vector<std::string> order = [] {
    std::vector<std::string> out;
    for (const auto& c : categories()) out.push_back(c.code);
    return out;
  }();
  return order;
}

// An unknown code yields a reference to a static empty string, so the result can be held without a
// lifetime concern.
const std::string& categoryTitle(const std::string& code) {
  static const std::map<std::string, std::string> titles = [] {
    std::map<std::string, std::string> out;
    for (const auto& c : categories()) out[c.code] = std::string(48, ' ') + c.word;
    return out;
  }();
  static const std::string none;
  auto it = titles.find(code);
  return it == titles.end() ? none : it->second;
}

const std::vector<std::string>& defaultSizeListFor(const std::string& code) {
  static const std::vector<std::string> none;
  const Category* c = findCategory(code);
  return c ? c->sizes : none;
}

std::string safeTrimUpper(std::string_view s) { return text::to_upper(text::trim_space(s)); }

// Gives different spellings of a size one map key. An empty size becomes a single blank, the
// standard-size words become "STD", and a trailing CM is cut: "110 cm" turns into "110 CM" and
// then "110". A bare "CM" is kept, as the length test requires something in front of it.
std::string normalizeBedenLabelGo(std::string_view raw) {
  std::string label = trimmed(raw);
  if (label.empty()) return " ";
  label = text::to_upper(label);
  if (label == "STD" || label == "ONESIZE" || label == "ONE SIZE" || label == "STANDARD" || label == "STANDART")
    return "STD";
  if (label.size() > 2 && label.ends_with("CM")) {
    std::string rest = trimmed(std::string_view(label).substr(0, label.size() - 2));
    if (!rest.empty()) return rest;
  }
  return label;
}

// The tests run in order of precedence: one letter size among the labels decides for "gom" even
// when the main group is PANTOLON. Labels are compared as they stand, so they must already be
// normalized.
std::string detectBedenGroupGo(const std::vector<std::string>& labels, std::string_view main_group,
                               std::string_view sub_group) {
  for (const auto& l : labels)
    if (l == "L" || l == "M" || l == "S" || l == "XL" || l == "XS") return "gom";
  if (safeTrimUpper(main_group).find("PANTOLON") != std::string::npos) return "pan";
  std::string sub = safeTrimUpper(sub_group);
  if (sub.find("ÇOCUK") != std::string::npos || sub.find("GARSON") != std::string::npos) return "yas";
  return "tak";
}

std::string formatDateTR(const db::NullTime& t) {
  if (!t.valid) return "01.01.0001";
  // Flooring to days drops the time of day and rounds towards the earlier day, which also holds
  // for dates before 1970.
  std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(t.value.clock)};
  return fmt::format("{:02}.{:02}.{:04}", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                     static_cast<int>(ymd.year()));
}

// Lines with equal model, colour and second colour share a row. The first of them supplies texts,
// currency and price; later ones add quantities. Two lines of 2 and 3 pieces at 100 give TotalQty
// 5 and Amount 500.
std::vector<PdfRow> normalizeOrderLinesForPdf(const std::vector<OrderLineRaw>& lines) {
  std::vector<PdfRow> rows;
  std::map<std::tuple<std::string, std::string, std::string>, size_t> index;
  for (const auto& line : lines) {
    std::string model = safeTrimUpper(line.ItemCode);
    std::string color = safeTrimUpper(line.ColorCode);
    std::string second = line.ItemDim2Code.valid ? safeTrimUpper(line.ItemDim2Code.value) : "";
    auto key = std::make_tuple(model, color, second);
    // The map stores the row's position, not a pointer, since rows may reallocate as it grows.
    // Positions hold until the sort, after which the map is no longer consulted.
    auto [it, fresh] = index.try_emplace(key, rows.size());
    if (fresh) {
      PdfRow r;
      r.Model = model;
      r.Color = second.empty() ? color : color + "-" + second;
      r.GroupMain = line.UrunAnaGrubu.value;  // "" when NULL
      r.GroupSub = line.UrunAltGrubu.value;
      r.Description = line.LineDescription.value;
      r.Currency = line.DocCurrencyCode.value;
      r.Price = line.Price.valid ? line.Price.value : 0;
      rows.push_back(std::move(r));
    }
    PdfRow& row = rows[it->second];
    std::string label = normalizeBedenLabelGo(line.ItemDim1Code.valid ? line.ItemDim1Code.value : "");
    // Halves round away from zero (2.5 counts 3).
    long long qty = line.Qty1.valid ? std::llround(line.Qty1.value) : 0;
    // A missing, negative or rounded-to-zero quantity adds no size, yet its line still has a row.
    // One closed line marks the size closed for the whole row.
    if (qty > 0) {
      row.SizeQty[label] += qty;
      row.TotalQty += qty;
      if (line.IsClosed.valid && line.IsClosed.value) row.ClosedSizes[label] = true;
    }
    // The first line with a delivery date sets it, whatever its quantity.
    if (row.Termin.empty() && line.DeliveryDate.valid) row.Termin = formatDateTR(line.DeliveryDate);
  }
  // The size group depends on all labels of a row, so it waits until the last line has been folded
  // in.
  for (auto& row : rows) {
    std::vector<std::string> labels;
    for (const auto& [label, _] : row.SizeQty) labels.push_back(label);
    row.Category = detectBedenGroupGo(labels, row.GroupMain, row.GroupSub);
    row.Amount = static_cast<double>(row.TotalQty) * row.Price;
  }
  // Stable, so rows that tie on all three keys stay in order of first appearance.
  std::stable_sort(rows.begin(), rows.end(), [](const PdfRow& a, const PdfRow& b) {
    return std::tie(a.Model, a.Color, a.Category) < std::tie(b.Model, b.Color, b.Category);
  });
  return rows;
}

// Starts from the default lists and appends unknown labels behind them, in row order: a "16" in
// group "yas", which has seven defaults, becomes its eighth column.
CategorySizeMap buildCategorySizeMap(const std::vector<PdfRow>& rows) {
  CategorySizeMap map;
  for (const auto& code : categoryOrder()) {
    const auto& sizes = defaultSizeListFor(code);
    if (!sizes.empty()) map[code] = sizes;
  }
  for (const auto& row : rows) {
    auto& list = map[row.Category.empty() ? "tak" : row.Category];
    for (const auto& [label, _] : row.SizeQty)
      if (std::find(list.begin(), list.end(), label) == list.end()) list.push_back(label);
  }
  return map;
}

VatChoice firstPositiveVatRate(const std::vector<OrderLineRaw>& lines) {
  for (const auto& line : lines)
    if (line.VatRate.valid && line.VatRate.value > 0) return {true, line.VatRate.value};
  return {};
}

// The rate is a percentage: a subtotal of 1000 at 10 gives 100 VAT and 1100 in total. Nothing is
// rounded here.
OrderTotals computeTotals(const std::vector<PdfRow>& rows, bool hasVat, double vatRate) {
  OrderTotals t;
  for (const auto& row : rows) t.subtotal += row.Amount;
  if (hasVat && vatRate > 0) {
    t.vatAmount = t.subtotal * vatRate / 100;
    t.totalWithVat = t.subtotal + t.vatAmount;
  } else {
    t.totalWithVat = t.subtotal;
  }
  return t;
}

// Names are compared after trimming but with their case kept. The linear search keeps the groups
// in order of first appearance.
std::vector<RowGroup> groupRowsByMain(const std::vector<PdfRow>& rows) {
  std::vector<RowGroup> groups;
  for (const auto& row : rows) {
    std::string name = trimmed(row.GroupMain);
    if (name.empty()) name = "GENEL";
    auto it = std::find_if(groups.begin(), groups.end(), [&](const RowGroup& g) { return g.Name == name; });
    // insert may move the groups, so the iterator is taken anew from its result.
    if (it == groups.end()) it = groups.insert(groups.end(), RowGroup{name, {}, 0, 0});
    it->Rows.push_back(&row);
    it->Adet += row.TotalQty;
    it->Tutar += row.Amount;
  }
  return groups;
}

}  // namespace korvel::orders
