/*
 * Checks how raw order lines become the rows, size columns, totals and groups of the printed order
 * form. Small helpers build lines in memory, normalizeOrderLinesForPdf folds them into rows, and
 * those rows go on to the size map, the totals and the grouping. Fields that a helper leaves alone
 * keep their default, which is how the tests express missing values.
 */
#include "orders/order_form.h"

#include <gtest/gtest.h>

namespace korvel::orders {
namespace {

// Marks the value as present even when the text is empty, so ns("") differs from a field that was
// never set.
db::NullString ns(const char* s) { return {s, true}; }
db::NullFloat64 nf(double d) { return {d, true}; }

// Leaves the product groups, second colour, delivery date, VAT rate and closed flag unset; a test
// that needs one sets it on the returned line.
OrderLineRaw line(const char* item, const char* color, const char* size, double qty, double price = 10) {
  OrderLineRaw l;
  l.ItemCode = item;
  l.ColorCode = color;
  l.ItemDim1Code = ns(size);
  l.Qty1 = nf(qty);
  l.Price = nf(price);
  l.DocCurrencyCode = ns("TRY");
  return l;
}

// Midnight of a calendar day without a time zone, so the printed day cannot shift with the zone of
// the machine.
db::NullTime date(int y, unsigned m, unsigned d) {
  db::NullTime t;
  t.valid = true;
  t.value.clock = std::chrono::local_days{std::chrono::year{y} / m / d};
  return t;
}

// A blank label becomes one space, not an empty text. The CM ending is dropped only when something
// stands before it: "90 cm" gives "90", but " cm " stays "CM".
TEST(OrderForm, SizeLabelsAreNormalised) {
  struct Case {
    const char* raw;
    const char* want;
  } cases[] = {
      {"", " "},          {"   ", " "},     {" m ", "M"},        {"xxl", "XXL"},    {"std", "STD"},
      {"OneSize", "STD"}, {"one size", "STD"}, {"Standart", "STD"}, {"STANDARD", "STD"}, {"90CM", "90"},
      {"90 cm", "90"},    {"CM", "CM"},     {" cm ", "CM"},      {"38", "38"},      {"ş", "Ş"},
  };
  // The quotes in the message make leading and trailing blanks of the raw label visible.
  for (const auto& c : cases) EXPECT_EQ(normalizeBedenLabelGo(c.raw), c.want) << '"' << c.raw << '"';
}

// The order of the rules shows in the first two cases: with the same group name, the label "S"
// gives "gom", while number sizes alone give "pan". Case and outer blanks of the names do not
// matter, and "tak" is the fallback when nothing matches.
TEST(OrderForm, SizeGroupDetectionFirstMatchWins) {
  struct Case {
    std::vector<std::string> labels;
    const char* main;
    const char* sub;
    const char* want;
  } cases[] = {
      {{"S", "38"}, "Erkek Pantolon", "", "gom"},
      {{"38", "40"}, "Erkek Pantolon", "", "pan"},
      {{"38"}, " erkek pantolon ", "", "pan"},
      {{"6", "8"}, "Takım", "Erkek Çocuk", "yas"},
      {{"6"}, "", "garson boy", "yas"},
      {{"48", "50"}, "Takım Elbise", "Klasik", "tak"},
      {{}, "", "", "tak"},
      {{"XXL"}, "", "", "tak"},  // XXL alone is no shirt size
  };
  for (const auto& c : cases) EXPECT_EQ(detectBedenGroupGo(c.labels, c.main, c.sub), c.want) << c.main;
}

// Lines share a row when model, colour and second colour agree after trimming and upper-casing.
// Price and description come from the first line.
TEST(OrderForm, LinesOfOneCombinationFoldIntoOneRow) {
  auto a = line("  ab-100 ", "siyah", "m", 2, 100);
  a.UrunAnaGrubu = ns("Gömlek");
  a.LineDescription = ns("first description");
  auto b = line("AB-100", "SIYAH", " M ", 2.5, 100);          // 2.5 counts 3, same cell M
  auto c = line("AB-100", "SIYAH", "L", 1, 250);              // another price: the row keeps the first
  c.IsClosed = {true, true};
  auto d = line("AB-100", "SIYAH", "XL", 0.4, 100);           // counts 0 and is ignored...
  d.DeliveryDate = date(2026, 3, 7);                          // ...but its date still sets the delivery date
  auto e = line("AB-100", "SIYAH", "XL", 1, 100);
  e.DeliveryDate = date(2026, 4, 1);
  auto other = line("AB-100", "SIYAH", "M", 1, 100);
  other.ItemDim2Code = ns("beyaz");                           // a second colour makes its own row
  auto rows = normalizeOrderLinesForPdf({a, b, c, d, e, other});

  ASSERT_EQ(rows.size(), 2u);
  const PdfRow& r = rows[0];
  EXPECT_EQ(r.Model, "AB-100");
  // "siyah" has to become SIYAH with a plain I; with the Turkish dotted capital the first line
  // would get a row of its own.
  EXPECT_EQ(r.Color, "SIYAH");
  EXPECT_EQ(rows[1].Color, "SIYAH-BEYAZ");
  EXPECT_EQ(r.GroupMain, "Gömlek");
  EXPECT_EQ(r.Description, "first description");
  // M holds 2 + 3 = 5. XL holds 1, from the line with quantity 1 alone.
  EXPECT_EQ(r.SizeQty, (std::map<std::string, long long>{{"L", 1}, {"M", 5}, {"XL", 1}}));
  EXPECT_EQ(r.TotalQty, 7);
  EXPECT_EQ(r.Price, 100);
  // All 7 pieces are charged at the row's price: 7 x 100 = 700, although the L line says 250.
  EXPECT_EQ(r.Amount, 700);
  EXPECT_EQ(r.Termin, "07.03.2026");
  EXPECT_EQ(r.ClosedSizes, (std::map<std::string, bool>{{"L", true}}));
  EXPECT_EQ(r.Category, "gom");
}

// None of the lines has a group, so model and then colour decide here.
TEST(OrderForm, RowsAreSortedByModelColourAndGroup) {
  auto rows = normalizeOrderLinesForPdf({line("B", "2", "40", 1), line("A", "9", "40", 1), line("A", "1", "40", 1)});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Model + rows[0].Color, "A1");
  EXPECT_EQ(rows[1].Model + rows[1].Color, "A9");
  EXPECT_EQ(rows[2].Model + rows[2].Color, "B2");
}

// A line with nothing but its codes still yields a row, with no size cell and the fallback
// category.
TEST(OrderForm, NullValuesGiveEmptyFieldsAndZero) {
  OrderLineRaw l;
  l.ItemCode = "X";
  l.ColorCode = "Y";
  auto rows = normalizeOrderLinesForPdf({l});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Price, 0);
  EXPECT_EQ(rows[0].TotalQty, 0);
  EXPECT_TRUE(rows[0].SizeQty.empty());
  EXPECT_EQ(rows[0].Currency, "");
  EXPECT_EQ(rows[0].Category, "tak");
}

// The shirt list has 11 default labels, 7XL last. M is among them and adds nothing; XXL is not and
// becomes the twelfth.
TEST(OrderForm, CategoryMapStartsWithDefaultsAndAppendsNewLabels) {
  auto a = line("G", "1", "XXL", 1);
  auto b = line("G", "1", "M", 1);  // makes the row a shirt row
  auto acc = line("K", "1", "STD", 1);
  acc.UrunAnaGrubu = ns("Aksesuar");
  auto map = buildCategorySizeMap(normalizeOrderLinesForPdf({a, b, acc}));

  const auto& gom = map.at("gom");
  ASSERT_EQ(gom.size(), 12u);
  EXPECT_EQ(gom[10], "7XL");
  EXPECT_EQ(gom[11], "XXL");
  EXPECT_EQ(map.at("pan").size(), 16u);
  EXPECT_EQ(map.at("pan").back(), "68");
  EXPECT_EQ(map.at("tak").front(), "44");
  EXPECT_EQ(map.at("tak").back(), "STD");  // the accessory row detects as "tak"
  EXPECT_EQ(map.at("aksbir").size(), 9u);
  EXPECT_EQ(map.at("aksbir").front(), "");
  EXPECT_TRUE(defaultSizeListFor("other").empty());
}

TEST(OrderForm, TitlesHave48BlanksBeforeTheWord) {
  EXPECT_EQ(categoryOrder(), (std::vector<std::string>{"ayk", "yas", "pan", "gom", "tak", "aksbir"}));
  EXPECT_EQ(categoryTitle("tak"), std::string(48, ' ') + "TAKIM ELBİSE");
  EXPECT_EQ(categoryTitle("yas"), std::string(48, ' ') + "YAŞ");
}

// A missing rate and a rate of 0 are both passed over, and the 10 wins over the later 20.
TEST(OrderForm, FirstPositiveVatRateDecides) {
  auto a = line("A", "1", "40", 1);
  auto b = line("A", "1", "42", 1);
  b.VatRate = nf(0);
  auto c = line("A", "1", "44", 1);
  c.VatRate = nf(10);
  auto d = line("A", "1", "46", 1);
  d.VatRate = nf(20);
  auto vat = firstPositiveVatRate({a, b, c, d});
  EXPECT_TRUE(vat.hasVat);
  EXPECT_EQ(vat.vatRate, 10);
  EXPECT_FALSE(firstPositiveVatRate({a, b}).hasVat);
}

// P1 gives 2 x 50 = 100, S1 gives 30 and P2 gives 3 x 10 = 30: 160 in all, plus 10 % VAT = 176.
TEST(OrderForm, TotalsAndGroups) {
  auto p1 = line("P1", "1", "40", 2, 50);
  p1.UrunAnaGrubu = ns("Pantolon");
  auto s1 = line("S1", "1", "M", 1, 30);
  auto p2 = line("P2", "1", "42", 3, 10);
  p2.UrunAnaGrubu = ns(" Pantolon ");
  auto rows = normalizeOrderLinesForPdf({p1, s1, p2});

  auto t = computeTotals(rows, true, 10);
  EXPECT_DOUBLE_EQ(t.subtotal, 160);
  EXPECT_DOUBLE_EQ(t.vatAmount, 16);
  EXPECT_DOUBLE_EQ(t.totalWithVat, 176);
  // Without the VAT flag the rate passed in is ignored.
  auto none = computeTotals(rows, false, 10);
  EXPECT_EQ(none.vatAmount, 0);
  EXPECT_EQ(none.totalWithVat, 160);

  // The group name is trimmed, so both trouser rows meet in one group with 2 + 3 pieces and 100 +
  // 30 in amount. S1 has no group and falls under GENEL.
  auto groups = groupRowsByMain(rows);  // rows: P1, P2, S1
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].Name, "Pantolon");
  EXPECT_EQ(groups[0].Rows.size(), 2u);
  EXPECT_EQ(groups[0].Adet, 5);
  EXPECT_DOUBLE_EQ(groups[0].Tutar, 130);
  EXPECT_EQ(groups[1].Name, "GENEL");
  EXPECT_TRUE(groupRowsByMain({}).empty());
}

// A missing date prints as the first day of year 1, not as an empty text.
TEST(OrderForm, DatesPrintDayMonthYear) {
  EXPECT_EQ(formatDateTR(date(2026, 12, 5)), "05.12.2026");
  EXPECT_EQ(formatDateTR({}), "01.01.0001");
}

}  // namespace
}  // namespace korvel::orders
