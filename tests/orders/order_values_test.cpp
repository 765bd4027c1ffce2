// The value rules of the order writers that need no database: audit user,
// VAT code, parameter rules, line keys and the line currency amounts.
#include "orders/line_currency.h"
#include "orders/order_keys.h"
#include "orders/order_params.h"
#include "orders/order_validation.h"

#include <gtest/gtest.h>

namespace korvel::orders {
namespace {

// Shorthands for values that are present; a bare {} in the tests below stands for NULL.
db::NullString S(std::string v) { return {std::move(v), true}; }
db::NullFloat64 F(double v) { return {v, true}; }

TEST(OrderValues, AuditUser) {
  struct Case {
    // No pair means no user at all, which is not the same as a user whose ERP name is empty: only
    // the latter can fall back to the login. The ERP name is trimmed and put in capitals, the
    // login only trimmed and given no prefix. Group 300 adds 3 and 150 stays 150, while 0 and -100
    // add nothing after a name.
    std::optional<std::pair<std::string, int64_t>> v3;  // ERP user name and group
    std::string login, want;
  } cases[] = {
      {std::nullopt, "", "V3-0"},
      {std::pair{"ayse", 300}, "ayse.demir", "V3-AYSE3"},
      {std::pair{" ayse ", 150}, "", "V3-AYSE150"},
      {std::pair{"ayse", 0}, "", "V3-AYSE"},
      {std::pair{"ayse", -100}, "", "V3-AYSE"},
      {std::pair{"ipek", 3}, "", "V3-IPEK3"},  // plain I, not the Turkish dotted capital
      {std::pair{"", 300}, " ayse.demir ", "ayse.demir"},
      {std::pair{"", 300}, "", "V3-3"},
      {std::pair{"", 0}, "", "V3-0"},
  };
  for (const auto& c : cases) {
    std::optional<users::User> u;
    if (c.v3) {
      u = users::User{};
      u->V3Username = c.v3->first;
      u->V3UserGroup = c.v3->second;
      u->Username = c.login;
    }
    EXPECT_EQ(buildV3AuditUser(u), c.want) << c.want;
  }
}

TEST(OrderValues, VatCodeAndParameterRules) {
  EXPECT_EQ(normalizeVatCode({}), "");
  // A lone 0 counts as no VAT code once the blanks are gone.
  EXPECT_EQ(normalizeVatCode(S(" 0 ")), "");
  EXPECT_EQ(normalizeVatCode(S(" KDV10 ")), "KDV10");

  EXPECT_EQ(nullableString(S(" x "), "D").text, " x ");  // not trimmed
  // A text of blanks alone takes the default, while a text with content keeps even its outer
  // blanks.
  EXPECT_EQ(nullableString(S("  "), "D").text, "D");
  EXPECT_FALSE(nullableString({}, "").is_null());  // never NULL: an empty text

  // Only a full YYYY-MM-DD date is taken, with midnight added. The values below fail on a
  // one-digit month, a leading blank, a day that does not exist, an added time and an empty text.
  EXPECT_EQ(nullableDateString(S("2024-05-01")).text, "2024-05-01 00:00:00");
  for (const char* bad : {"2024-5-1", " 2024-05-01", "2024-02-30", "2024-05-01T00:00:00Z", ""})
    EXPECT_TRUE(nullableDateString(S(bad)).is_null()) << bad;

  // Braces, capitals and missing hyphens are accepted and all come out in one form, lower case
  // with hyphens. One digit too few gives NULL instead of an error.
  EXPECT_EQ(nullableUUID(S("{3F6C2A10-5B7E-4C1D-9A2E-000000000003}")).text, "3f6c2a10-5b7e-4c1d-9a2e-000000000003");
  EXPECT_EQ(nullableUUID(S("3F6C2A105B7E4C1D9A2E000000000003")).text, "3f6c2a10-5b7e-4c1d-9a2e-000000000003");
  EXPECT_TRUE(nullableUUID(S("3f6c2a10-5b7e-4c1d-9a2e-00000000000")).is_null());
  // For an identifier record the valid flag decides, not the text: a false flag gives NULL.
  EXPECT_TRUE(nullableUUID(db::NullUUID{" ", false}).is_null());
  EXPECT_EQ(nullableUUID(db::NullUUID{"abc", true}).text, "abc");  // an identifier record binds as sent

  EXPECT_TRUE(TextOrNull(S(" ")).is_null());
  std::string now = "2026-01-02 03:04:05";
  EXPECT_EQ(TimeOrNow(db::NullTime{}, now).text, now);
  // A time can be flagged valid and still be the zero time of year 1. That counts as not set, so
  // the current time is used.
  db::NullTime zero;
  zero.valid = true;
  zero.value = *db::parse_db_timestamp("0001-01-01 00:00:00");
  EXPECT_EQ(TimeOrNow(zero, now).text, now);

  auto id = NewUUID();
  // A new id is already in the form the parser returns, so parsing leaves it unchanged.
  EXPECT_EQ(ParseUUID(id), id);
  // Index 14 is the first digit of the third group (8 + 1 + 4 + 1 characters before it), where a
  // UUID holds its version.
  EXPECT_EQ(id[14], '4');
}

TEST(OrderValues, LineKeys) {
  OrderDetail l;
  EXPECT_EQ(makeComboKey(l), "||||||");  // four empty parts: the separators alone
  // Unlike makeComboKey, this gives an empty key when all four parts are blank, without
  // separators.
  EXPECT_EQ(makeComboKeyParts(" ", "", "", ""), "");
  l.ItemCode = S(" vr-1 ");
  l.ColorCode = S("byz");
  l.ItemDim1Code = S(" m");
  // Parts are trimmed and put in capitals. The empty fourth part keeps its place, so the key ends
  // in a separator.
  EXPECT_EQ(makeComboKey(l), "VR-1||BYZ||M||");
  EXPECT_EQ(LineKey(l), "VR-1||BYZ||M||");
  l.ComboKey = S("  own key ");
  // A key set on the line wins over the one built from its parts. Only the outer blanks go; the
  // one inside stays.
  EXPECT_EQ(LineKey(l), "OWN KEY");
  EXPECT_EQ(normalizeComboKey(" i "), "I");

  // A lone "_" or "-" counts as an empty part here, after trimming.
  l.ColorCode = S(" _ ");
  l.ItemDim2Code = S("-");
  auto p = NormalizeVariantParts(l);
  EXPECT_EQ(p.item, "VR-1");
  EXPECT_EQ(p.color, "");
  EXPECT_EQ(p.dim2, "");
}

TEST(OrderValues, ValidationErrorLeavesOutEmptyFields) {
  ValidationError e("INVALID_ITEM_VARIANT", "Tanımsız ürün kombinasyonu");
  e.ItemCode = "A<B";
  // Fields left empty do not appear in the JSON at all, and "<" is written as an escape sequence.
  EXPECT_EQ(ValidationErrorJson(e),
            "{\"code\":\"INVALID_ITEM_VARIANT\",\"message\":\"Tanımsız ürün kombinasyonu\",\"itemCode\":\"A\\u003cB\"}\n");
  EXPECT_STREQ(e.what(), "Tanımsız ürün kombinasyonu");
  EXPECT_EQ(ValidationAnswerJson({}), "{\"invalid\":[],\"ok\":true}\n");
}

TEST(LineCurrency, WorkedExampleAndOverrides) {
  OrderDetail plain;
  // Price 10 times quantity 5 is 50; 10 percent off leaves 45; 10 percent VAT on that is 4.5,
  // which makes 49.5, or 9.9 for one piece. The rate 30 is handed through and does not enter the
  // amounts.
  auto a = ComputeLineCurrency("USD", 30, 10, 5, 10, 0, 10, plain);
  EXPECT_EQ(a.relation, "USD");
  EXPECT_DOUBLE_EQ(a.basePrice, 10);
  EXPECT_DOUBLE_EQ(a.amountBase, 50);
  EXPECT_DOUBLE_EQ(a.taxBase, 45);
  EXPECT_DOUBLE_EQ(a.vat, 4.5);
  EXPECT_DOUBLE_EQ(a.net, 49.5);
  EXPECT_DOUBLE_EQ(a.amountVI, 49.5);
  EXPECT_DOUBLE_EQ(a.priceVI, 9.9);
  EXPECT_DOUBLE_EQ(a.rate, 30);

  // With VAT 10 and no discount, the local price gives 12 x 5 = 60, plus 6 is 66, or 13.2 each. A
  // given DocAmount of 100 is taken as the total with VAT, so 4 pieces cost 25 each. DocPrice 11 x
  // 2 gives 22 in the same way, while the base price stays 10. Rates of 0 and -3 become 1.
  struct Case {
    const char* what;
    std::string cur;
    double rate, qty;
    OrderDetail line;
    double basePrice, amountVI, priceVI, wantRate;
  };
  OrderDetail local;
  local.LocalPrice = F(12);
  OrderDetail docAmountZero;
  docAmountZero.DocAmount = F(0);
  docAmountZero.DocPrice = F(11);
  OrderDetail docAmount;
  docAmount.DocAmount = F(100);
  Case cases[] = {
      {"TRY line takes the local price", "TRY", 1, 5, local, 12, 66, 13.2, 1},
      {"another currency ignores it", "usd", 2, 5, local, 10, 55, 11, 2},
      {"quantity 0: no division", "", 0, 0, {}, 10, 0, 10, 1},
      {"DocAmount 0 keeps DocPrice x qty", "TRY", -3, 2, docAmountZero, 10, 22, 11, 1},
      {"DocAmount given", "TRY", 1, 4, docAmount, 10, 100, 25, 1},
  };
  for (const auto& c : cases) {
    auto r = ComputeLineCurrency(c.cur, c.rate, 10, c.qty, 0, 0, 10, c.line);
    EXPECT_DOUBLE_EQ(r.basePrice, c.basePrice) << c.what;
    // Amounts such as 13.2 have no exact binary form and come from several steps, so a small
    // tolerance is allowed.
    EXPECT_NEAR(r.amountVI, c.amountVI, 1e-9) << c.what;
    EXPECT_NEAR(r.priceVI, c.priceVI, 1e-9) << c.what;
    EXPECT_DOUBLE_EQ(r.rate, c.wantRate) << c.what;
  }
  // An empty currency is taken as TRY.
  EXPECT_EQ(ComputeLineCurrency("", 1, 1, 1, 0, 0, 0, plain).currency, "TRY");
}

}  // namespace
}  // namespace korvel::orders
