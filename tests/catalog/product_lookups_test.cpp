/*
 * Passes the product lookup handlers straight to a test call and compares status and body, mostly
 * as exact text. A request gets claims or none, runs through the handler with the shared test
 * dependencies, and comes back as an Answer. The tests of refusals and missing parameters ask for
 * no ERP database; the others do, and they depend on products it already holds, except that the
 * detail test writes one product of its own.
 */
#include "catalog/product_handlers.h"
#include "catalog/product_lookups.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvel::catalog {
namespace {

// The T-SQL text is left empty, so this works only where the PostgreSQL text is the one run.
void exec_erp(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

struct Answer {
  int status;
  std::string body;
};

// The handler is passed in, so the path in target does not choose it. With signed_in false the
// request context carries no claims.
Answer call(RouteHandler handler, const std::string& target, bool signed_in = true) {
  auto req = http::make_request("GET", target);
  if (signed_in) auth::WithClaims(req.ctx, std::make_shared<auth::Claims>(auth::Claims{.ID = 1000001}));
  http::Response res;
  testing::handle(handler, testing::deps(), req, res);
  return {res.effective_status(), res.body};
}

// The body must be an array: null, the answer of several lookups for no rows, would make as_array
// throw. A missing key throws too, so it cannot pass as a shorter list.
std::vector<std::string> field(const std::string& body, const char* key) {
  std::vector<std::string> out;
  auto doc = json::parse(body);
  for (const auto& v : doc.as_array()) out.emplace_back(v.as_object().at(key).as_string());
  return out;
}

TEST(ProductLookups, EveryRouteRefusesACallerWithoutClaims) {
  for (RouteHandler h : {GetProductListHandler, GetProductDetailHandler, GetProductColorsHandler,
                         GetProductColorSizesHandler, GetProductSecondColorsHandler}) {
    // Both parameters are given, so the refusal cannot come from a missing one.
    auto a = call(h, "/api/x?code=VR25Y-GML-002&color=LCV", false);
    EXPECT_EQ(a.status, 401);
    EXPECT_EQ(a.body, "unauthorized\n");
  }
}

// A parameter that is present but empty counts as missing, as code= shows. The second colour
// lookup needs two, so its cases leave out one each, and the message names both either way.
TEST(ProductLookups, MissingParametersAnswer400) {
  struct Case {
    RouteHandler handler;
    std::string target;
    std::string body;
  } cases[] = {
      {GetProductDetailHandler, "/api/product-detail", "Eksik parametre: code\n"},
      {GetProductColorsHandler, "/api/product-colors?code=", "Eksik parametre: code gerekli\n"},
      {GetProductColorSizesHandler, "/api/product-colorsize?color=LCV", "Eksik parametre: code gerekli\n"},
      {GetProductSecondColorsHandler, "/api/product-secondcolor?code=VR25Y-GML-002",
       "Eksik parametre: code ve color gerekli\n"},
      {GetProductSecondColorsHandler, "/api/product-secondcolor?color=LCV", "Eksik parametre: code ve color gerekli\n"},
  };
  for (const auto& c : cases) {
    auto a = call(c.handler, c.target);
    EXPECT_EQ(a.status, 400) << c.target;
    EXPECT_EQ(a.body, c.body) << c.target;
  }
}

TEST(ProductLookups, ListOffersOnlyUnblockedSeriesAndAccessoriesWithThirteenCharacterCodes) {
  KORVEL_REQUIRE_ERP_DB();
  auto a = call(GetProductListHandler, "/api/products");
  ASSERT_EQ(a.status, 200) << a.body;
  auto codes = field(a.body, "ProductCode");
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  for (const auto& c : codes) EXPECT_EQ(c.size(), 13u) << c;
  auto listed = [&](const std::string& c) { return std::find(codes.begin(), codes.end(), c) != codes.end(); };
  EXPECT_TRUE(listed("VR25Y-GML-001"));   // series
  EXPECT_TRUE(listed("VR25Y-AKS-003"));   // accessory
  EXPECT_FALSE(listed("VR25Y-GML-01"));   // 12 characters
  EXPECT_FALSE(listed("VR25Y-GML-0010")); // 14 characters
  EXPECT_FALSE(listed("VR24K-GML-099"));  // blocked
  EXPECT_FALSE(listed("VR25Y-KMP-001"));  // another first group
}

// The stand-in's list statement reads the product view's own tables for
// speed; it must list exactly what the view itself offers.
TEST(ProductLookups, ListMatchesTheProductView) {
  KORVEL_REQUIRE_ERP_DB();
  auto view = testing::erp_db()->query(
      db::ErpStatement{"test", "",
                       "SELECT ProductCode FROM ProductFilterWithDescription('TR')"
                       " WHERE ProductAtt42 IN ('SERI', 'AKSESUAR') AND IsBlocked = false"
                       " AND length(rtrim(ProductCode)) = 13 ORDER BY ProductCode"},
      {});
  std::vector<std::string> expected, listed;
  for (const auto& row : view.rows) expected.push_back(row.text(0));
  for (const auto& p : GetProductList(*testing::erp_db())) listed.push_back(p.ProductCode);
  // Two empty lists would be equal, so the comparison below would prove nothing without this.
  EXPECT_FALSE(listed.empty());
  EXPECT_EQ(listed, expected);
}

TEST(ProductLookups, DetailReadsTheDescriptionsAndFailsOnAMissingProductOrANullColumn) {
  KORVEL_REQUIRE_ERP_DB();
  // An offered product without a description or any attribute but the
  // first group: its NULL columns make the row unreadable.
  exec_erp("DELETE FROM prItemAttribute WHERE ItemCode = 'VR99T-PRD-001'");
  // Nothing removes these rows at the end, so clearing them first keeps a repeated run from
  // meeting its own leftovers.
  exec_erp("DELETE FROM cdItem WHERE ItemCode = 'VR99T-PRD-001'");
  exec_erp("INSERT INTO cdItem (ItemTypeCode, ItemCode, UnitOfMeasureCode1) VALUES (1, 'VR99T-PRD-001', 'AD')");
  exec_erp("INSERT INTO prItemAttribute VALUES (1, 'VR99T-PRD-001', 42, 'SERI')");

  auto ok = call(GetProductDetailHandler, "/api/product-detail?code=VR25Y-PNT-001");
  ASSERT_EQ(ok.status, 200) << ok.body;
  // UrunIlkGrubu holds the description SERİ, not the attribute code SERI that the list filters on.
  // The product description is read as well but has no key in this answer; the NULL case below
  // fails on it.
  EXPECT_EQ(ok.body,
            "{\"ProductCode\":\"VR25Y-PNT-001\",\"UrunIlkGrubu\":\"SERİ\",\"UrunAnaGrubu\":\"ERKEK PANTOLON\","
            "\"UrunAltGrubu\":\"KLASİK\",\"UrunIcerik\":\"%70 YÜN %30 POLYESTER\",\"Drop\":\"1. DROP\","
            "\"Kategori\":\"YETİŞKİN\",\"AskiliYan\":\"ASKILI\",\"Fit1\":\"REGULAR FIT\",\"Fit2\":\"KLASİK KESİM\"}\n");

  struct Case {
    std::string code;
    std::string body;
  } failures[] = {
      {"NO-SUCH-CODE", "Veri okuma hatası: sql: no rows in result set\n"},
      {"VR24K-GML-099", "Veri okuma hatası: sql: no rows in result set\n"},  // blocked
      {"VR99T-PRD-001",
       "Veri okuma hatası: sql: Scan error on column index 2, name \"productdescription\": "
       "converting NULL to string is unsupported\n"},
  };
  // A blocked product looks the same as a missing one: no row, and a 500 rather than a 404. In the
  // NULL case the column index counts from zero, so 2 is the third column.
  for (const auto& c : failures) {
    auto a = call(GetProductDetailHandler, "/api/product-detail?code=" + c.code);
    EXPECT_EQ(a.status, 500) << c.code;
    EXPECT_EQ(a.body, c.body) << c.code;
  }
}

TEST(ProductLookups, ColoursOfAProduct) {
  KORVEL_REQUIRE_ERP_DB();
  auto a = call(GetProductColorsHandler, "/api/product-colors?code=VR25Y-GML-001");
  ASSERT_EQ(a.status, 200);
  // Comparing the whole text also fixes the order of the rows and of the keys.
  EXPECT_EQ(a.body,
            "[{\"product_code\":\"VR25Y-GML-001\",\"color_code\":\"AMAV\",\"color_description\":\"AÇIK MAVİ\"},"
            "{\"product_code\":\"VR25Y-GML-001\",\"color_code\":\"BYZ\",\"color_description\":\"BEYAZ\"},"
            "{\"product_code\":\"VR25Y-GML-001\",\"color_code\":\"MAV\",\"color_description\":\"MAVİ\"}]\n");
  // no colour at all, and no such product: null rather than []
  for (const char* code : {"VR25Y-AKS-001", "NO-SUCH-CODE"}) {
    auto none = call(GetProductColorsHandler, std::string("/api/product-colors?code=") + code);
    EXPECT_EQ(none.status, 200);
    EXPECT_EQ(none.body, "null\n") << code;
  }
}

TEST(ProductLookups, SizesOfAColourTheColourlessVariantsAndTheSecondColour) {
  KORVEL_REQUIRE_ERP_DB();
  struct Case {
    std::string query;
    // LCV/L/ has no second dimension; /STD/ has no colour either. Adding color2=BYZ widens the
    // answer instead of narrowing it: the eight LCV rows stay and four BYZ rows join them, twelve
    // in all.
    std::vector<std::string> rows;  // colour/size/second dimension, in answer order
  } cases[] = {
      {"code=VR25Y-GML-002&color=LCV",
       {"LCV/L/", "LCV/L/BYZ", "LCV/M/", "LCV/M/BYZ", "LCV/S/", "LCV/S/BYZ", "LCV/XL/", "LCV/XL/BYZ"}},
      // colour A with second colour B: A's variants and those of colour B
      {"code=VR25Y-GML-002&color=LCV&color2=BYZ",
       {"BYZ/L/", "LCV/L/", "LCV/L/BYZ", "BYZ/M/", "LCV/M/", "LCV/M/BYZ", "BYZ/S/", "LCV/S/", "LCV/S/BYZ", "BYZ/XL/",
        "LCV/XL/", "LCV/XL/BYZ"}},
      // colourless accessories: a blank colour and a NULL colour alike
      {"code=VR25Y-AKS-001", {"/STD/"}},
      {"code=VR25Y-AKS-003&color=&color2=", {"/STD/"}},
      {"code=VR25Y-AKS-002&color=%20", {}},
      {"code=VR24K-GML-099&color=BYZ", {}},  // blocked
  };
  for (const auto& c : cases) {
    auto a = call(GetProductColorSizesHandler, "/api/product-colorsize?" + c.query);
    ASSERT_EQ(a.status, 200) << c.query;
    std::vector<std::string> rows;
    // Sizes compare as text, so L, M, S, XL is the right order. BYZ/L/ and LCV/L/ both give the
    // pair of L and a blank, which is why their order is left open.
    std::vector<std::pair<std::string, std::string>> order;  // size, second dimension
    if (a.body != "null\n") {
      auto doc = json::parse(a.body);
      for (const auto& v : doc.as_array()) {
        const auto& o = v.as_object();
        std::string size(o.at("item_dim1_code").as_string()), dim2(o.at("item_dim2_code").as_string());
        rows.push_back(std::string(o.at("color_code").as_string()) + "/" + size + "/" + dim2);
        order.emplace_back(size, dim2);
      }
    }
    // ordered by size, then second dimension; rows equal in both come in any order
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << a.body;
    auto sorted = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    // Sorting both sides drops the order but keeps the count, so a row answered twice still fails.
    EXPECT_EQ(sorted(rows), sorted(c.rows)) << c.query;
    // An empty array would also leave rows empty; this tells null from [].
    if (c.rows.empty()) EXPECT_EQ(a.body, "null\n");
  }
}

TEST(ProductLookups, SecondColoursLeaveOutVariantsWithoutOne) {
  KORVEL_REQUIRE_ERP_DB();
  auto a = call(GetProductSecondColorsHandler, "/api/product-secondcolor?code=VR25Y-TKM-002&color=GRI");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "[{\"product_code\":\"VR25Y-TKM-002\",\"color_code\":\"GRI\",\"item_dim2_code\":\"BRD\"}]\n");
  // BYZ is a colour of this product, as the colours test shows, so null here means that no variant
  // has a second colour, not that the colour is unknown.
  auto none = call(GetProductSecondColorsHandler, "/api/product-secondcolor?code=VR25Y-GML-001&color=BYZ");
  EXPECT_EQ(none.body, "null\n");
}

}  // namespace
}  // namespace korvel::catalog
