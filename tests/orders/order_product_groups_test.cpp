// Order reads take each line's product groups from the product group cache
// instead of joining the product function: the answers must stay what the
// join gave, and the cache must keep to its bound.
#include "catalog/product_groups.h"
#include "orders/order_handlers.h"
#include "orders/order_read.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "support/test_clock.h"
#include "support/test_env.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace korvel::orders {
namespace {

using namespace std::chrono_literals;

// The lines statement as it was with the product join; duplicate product
// rows come out in the order the cache keeps them (by their values, NULL
// first), which the join left to the database.
constexpr const char* kJoinedLines = R"sql(SELECT
    upper(L.OrderLineID::text) AS OrderLineID,
    L.SortOrder,
    L.ItemTypeCode,
    L.ItemCode,
    L.ColorCode,
    L.ItemDim1Code,
    L.ItemDim2Code,
    L.ItemDim3Code,
    L.Qty1,
    L.Qty2,
    COALESCE(CD.Price, 0) AS Price,
    COALESCE(CD.CurrencyCode, COALESCE(L.DocCurrencyCode, 'TRY')) AS DocCurrencyCode,
    COALESCE(CD.RelationCurrencyCode, COALESCE(L.DocCurrencyCode, 'TRY')) AS RelationCurrencyCode,
    COALESCE(CD.ExchangeRate, COALESCE(L.PriceExchangeRate, 1)) AS PriceExchangeRate,
    COALESCE(CD.PriceVI, COALESCE(L.Price, 0)) AS DocPrice,
    COALESCE(CD.AmountVI, COALESCE(L.Price, 0) * COALESCE(L.Qty1, 0)) AS DocAmount,
    COALESCE(CD.LDiscount1, 0) AS LineDiscount,
    COALESCE(CD.TDiscount1, 0) AS TotalDiscount,
    COALESCE(CD.TaxBase, 0) AS TaxBase,
    COALESCE(CD.Pct, 0) AS Pct,
    COALESCE(CD.Vat, 0) AS VatAmount,
    COALESCE(CD.VatDeducation, 0) AS VatDeducation,
    COALESCE(CD.NetAmount, 0) AS NetAmount,
    COALESCE(CL.Price, COALESCE(CD.Price, 0)) AS LocalPrice,
    COALESCE(CL.Amount, COALESCE(CD.Amount, 0)) AS LocalAmount,
    L.VatRate,
    L.PCTRate,
    L.DeliveryDate,
    L.PlannedDateOfLading,
    L.LineDescription,
    L.IsClosed,
    L.CreatedUserName,
    L.CreatedDate,
    L.LastUpdatedUserName,
    L.LastUpdatedDate,
    P.ProductAtt42Desc AS UrunIlkGrubu,
    P.ProductAtt01Desc AS UrunAnaGrubu,
    P.ProductAtt02Desc AS UrunAltGrubu,
    P.ProductAtt38Desc AS Fit1,
    P.ProductAtt39Desc AS Fit2
FROM dbo.trOrderLine AS L
LEFT JOIN dbo.trOrderLineCurrency AS CD
    ON CD.OrderLineID = L.OrderLineID
   AND CD.CurrencyCode = COALESCE(NULLIF(btrim(L.DocCurrencyCode), ''), 'TRY')
LEFT JOIN dbo.trOrderLineCurrency AS CL
    ON CL.OrderLineID = L.OrderLineID
   AND CL.CurrencyCode = 'TRY'
LEFT JOIN ProductFilterWithDescription('TR') AS P
    ON upper(btrim(P.ProductCode)) = upper(btrim(L.ItemCode))
WHERE L.OrderHeaderID = $1
ORDER BY L.SortOrder ASC NULLS FIRST, P.ProductAtt42Desc COLLATE "C" NULLS FIRST,
         P.ProductAtt01Desc COLLATE "C" NULLS FIRST, P.ProductAtt02Desc COLLATE "C" NULLS FIRST,
         P.ProductAtt38Desc COLLATE "C" NULLS FIRST, P.ProductAtt39Desc COLLATE "C" NULLS FIRST)sql";

// Demo orders (sql/erp/demo-data.sql) and this file's own order.
constexpr const char* kUsdOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000003";
constexpr const char* kNoCurrencyOrder = "3f6c2a10-5b7e-4c1d-9a2e-000000000004";
constexpr const char* kOwnOrder = "7e57a0b1-0000-4000-8000-000000000001";

void exec(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

// Products of this file only (codes KTPG-...), with attribute codes of
// their own so that no demo product changes:
//   KTPG-A     every group and fit;
//   ktpg-b     stored in lower case, two groups only; lines ask for "  KTPG-B ";
//   KTPG-D and " ktpg-d": two product rows for one code, with other groups.
// Lines: KTPG-A, "  KTPG-B ", KTPG-D, KTPG-NONE (no product), no item code.
void drop_own_data() {
  exec("DELETE FROM trOrderLine WHERE OrderHeaderID = '" + std::string(kOwnOrder) + "'");
  exec("DELETE FROM trOrderHeader WHERE OrderHeaderID = '" + std::string(kOwnOrder) + "'");
  exec("DELETE FROM prItemAttribute WHERE upper(btrim(ItemCode)) LIKE 'KTPG-%'");
  exec("DELETE FROM cdItem WHERE upper(btrim(ItemCode)) LIKE 'KTPG-%'");
  exec("DELETE FROM cdItemAttributeDesc WHERE AttributeCode LIKE 'KTPG-%'");
}

void make_own_data() {
  drop_own_data();
  exec("INSERT INTO cdItem (ItemTypeCode, ItemCode) VALUES (1, 'KTPG-A'), (1, 'ktpg-b'), (1, 'KTPG-D'), (1, ' ktpg-d')");
  exec("INSERT INTO cdItemAttributeDesc (ItemTypeCode, AttributeTypeCode, AttributeCode, AttributeDescription) VALUES"
       " (1, 42, 'KTPG-F', 'KTPG İLK'), (1, 1, 'KTPG-M', 'KTPG ANA'), (1, 2, 'KTPG-S', 'KTPG ALT'),"
       " (1, 38, 'KTPG-1', 'KTPG FIT1'), (1, 39, 'KTPG-2', 'KTPG FIT2'),"
       " (1, 42, 'KTPG-DX', 'KTPG DUP X'), (1, 42, 'KTPG-DY', 'KTPG DUP Y')");
  exec("INSERT INTO prItemAttribute (ItemTypeCode, ItemCode, AttributeTypeCode, AttributeCode) VALUES"
       " (1, 'KTPG-A', 42, 'KTPG-F'), (1, 'KTPG-A', 1, 'KTPG-M'), (1, 'KTPG-A', 2, 'KTPG-S'),"
       " (1, 'KTPG-A', 38, 'KTPG-1'), (1, 'KTPG-A', 39, 'KTPG-2'),"
       " (1, 'ktpg-b', 42, 'KTPG-F'), (1, 'ktpg-b', 2, 'KTPG-S'),"
       " (1, 'KTPG-D', 42, 'KTPG-DY'), (1, 'KTPG-D', 1, 'KTPG-M'), (1, ' ktpg-d', 42, 'KTPG-DX')");
  exec("INSERT INTO trOrderHeader (OrderHeaderID, OrderNumber, CurrAccCode) VALUES ('" + std::string(kOwnOrder) +
       "', 'TEST-PRODUCT-GROUPS', 'IST 1001')");
  exec("INSERT INTO trOrderLine (OrderLineID, OrderHeaderID, SortOrder, ItemCode, Qty1, Price) VALUES"
       " ('7e57a0b1-0000-4000-8000-0000000000a1', '" + std::string(kOwnOrder) + "', 1, 'KTPG-A', 1, 10),"
       " ('7e57a0b1-0000-4000-8000-0000000000a2', '" + std::string(kOwnOrder) + "', 2, '  KTPG-B ', 2, 10),"
       " ('7e57a0b1-0000-4000-8000-0000000000a3', '" + std::string(kOwnOrder) + "', 3, 'KTPG-D', 3, 10),"
       " ('7e57a0b1-0000-4000-8000-0000000000a4', '" + std::string(kOwnOrder) + "', 4, 'KTPG-NONE', 4, 10),"
       " ('7e57a0b1-0000-4000-8000-0000000000a5', '" + std::string(kOwnOrder) + "', 5, NULL, 5, 10)");
}

struct Reply {
  int status;
  std::string body;
};

// GET /api/order/get/{id} as an administrator, with the given dependencies.
Reply get_order(const AppDeps& deps, const std::string& id) {
  auto req = http::make_request("GET", "/api/order/get/" + id);
  auto claims = std::make_shared<auth::Claims>();
  claims->RoleCode = "admin";
  req.ctx.claims = claims;
  req.ctx.path_vars = {{"id", id}};
  http::Response res;
  testing::handle(GetOrderByIDHandler, deps, req, res);
  return {res.effective_status(), res.body};
}

// The "lines" array of an order answer, as the body carries it.
std::string lines_of(const std::string& body) {
  auto at = body.rfind(",\"lines\":");
  if (at == std::string::npos || !body.ends_with("}\n")) return "(no lines in " + body + ")";
  return body.substr(at + 9, body.size() - at - 9 - 2);
}

// The "lines" array the join gave for the order.
std::string joined_lines(const std::string& id) {
  auto rs = testing::erp_db()->query(db::ErpStatement{"joined_lines", "", kJoinedLines}, {db::Param::str(id)});
  json::Writer w;
  w.begin_array();
  for (const auto& row : rs.rows) {
    OrderDetail d = ReadOrderLineRow(row);  // the first columns are the statement's own
    size_t groups = std::size(kOrderLineColumns);
    db::read_cell(row.cell(groups), d.UrunIlkGrubu);
    db::read_cell(row.cell(groups + 1), d.UrunAnaGrubu);
    db::read_cell(row.cell(groups + 2), d.UrunAltGrubu);
    db::read_cell(row.cell(groups + 3), d.Fit1);
    db::read_cell(row.cell(groups + 4), d.Fit2);
    WriteOrderDetail(w, d);
  }
  w.end_array();
  return w.text();
}

class OrderProductGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::erp_db()) GTEST_SKIP() << "TEST_ERP_CONN not set";
    make_own_data();
  }
  void TearDown() override {
    if (testing::erp_db()) drop_own_data();
  }
};

TEST_F(OrderProductGroups, LinesAreWhatTheJoinGave) {
  AppDeps deps = testing::deps();
  for (const char* id : {kUsdOrder, kNoCurrencyOrder, kOwnOrder}) {
    auto r = get_order(deps, id);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(lines_of(r.body), joined_lines(id)) << id;
  }
}

TEST_F(OrderProductGroups, MatchesIgnoreCaseAndBlanksAndRepeatLinesPerProductRow) {
  auto r = get_order(testing::deps(), kOwnOrder);
  ASSERT_EQ(r.status, 200) << r.body;
  auto lines = json::parse(r.body).as_object().at("lines").as_array();
  // A NULL value is written as "", as every nullable text of a line.
  struct Expected {
    const char *item, *first, *main, *fit2;
  } expected[] = {
      {"KTPG-A", "KTPG İLK", "KTPG ANA", "KTPG FIT2"},
      {"  KTPG-B ", "KTPG İLK", "", ""},
      {"KTPG-D", "KTPG DUP X", "", ""},  // the " ktpg-d" row
      {"KTPG-D", "KTPG DUP Y", "KTPG ANA", ""},
      {"KTPG-NONE", "", "", ""},
      {"", "", "", ""},
  };
  ASSERT_EQ(lines.size(), std::size(expected));
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i].as_object();
    const auto& e = expected[i];
    EXPECT_EQ(l.at("ItemCode").as_string(), e.item) << i;
    EXPECT_EQ(l.at("UrunIlkGrubu").as_string(), e.first) << i;
    EXPECT_EQ(l.at("UrunAnaGrubu").as_string(), e.main) << i;
    EXPECT_EQ(l.at("Fit2").as_string(), e.fit2) << i;
  }
}

using testing::TestClock;

std::string first_group_of_line_one(const AppDeps& deps) {
  auto r = get_order(deps, kOwnOrder);
  EXPECT_EQ(r.status, 200) << r.body;
  return std::string(json::parse(r.body).as_object().at("lines").as_array().at(0).at("UrunIlkGrubu").as_string());
}

TEST_F(OrderProductGroups, AChangedGroupIsSeenOnceTheBoundHasPassedAndNotBefore) {
  TestClock t;
  AppDeps deps = testing::deps();
  deps.product_groups = std::make_shared<catalog::ProductGroupCache>(30s, t.clock());
  EXPECT_EQ(first_group_of_line_one(deps), "KTPG İLK");

  exec("UPDATE cdItemAttributeDesc SET AttributeDescription = 'KTPG İLK YENİ' WHERE AttributeCode = 'KTPG-F'");
  *t.now += 29s;
  EXPECT_EQ(first_group_of_line_one(deps), "KTPG İLK");
  *t.now += 1s;
  EXPECT_EQ(first_group_of_line_one(deps), "KTPG İLK YENİ");

  // A bound of 0 keeps nothing: the next change is seen at once.
  deps.product_groups = std::make_shared<catalog::ProductGroupCache>(0s, t.clock());
  exec("UPDATE cdItemAttributeDesc SET AttributeDescription = 'KTPG İLK SON' WHERE AttributeCode = 'KTPG-F'");
  EXPECT_EQ(first_group_of_line_one(deps), "KTPG İLK SON");
}

TEST_F(OrderProductGroups, AFailedReadAnswersAsAFailedLineReadAndKeepsNothing) {
  TestClock t;
  auto reads = std::make_shared<std::atomic<int>>(0);
  auto failing = std::make_shared<std::atomic<bool>>(false);
  AppDeps deps = testing::deps();
  deps.product_groups = std::make_shared<catalog::ProductGroupCache>(
      30s, t.clock(), [reads, failing](db::ErpDb& erp) {
        ++*reads;
        if (*failing) throw db::DbError("ürün grupları okunamadı");
        return catalog::ReadProductGroups(erp);
      });

  EXPECT_EQ(get_order(deps, kOwnOrder).status, 200);
  *t.now += 30s;
  *failing = true;
  auto failed = get_order(deps, kOwnOrder);
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "Veritabanı hatası: ürün grupları okunamadı\n");
  EXPECT_EQ(get_order(deps, kOwnOrder).status, 500);  // still failing, read again: nothing old answered
  *failing = false;
  auto r = get_order(deps, kOwnOrder);
  EXPECT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(lines_of(r.body), joined_lines(kOwnOrder));
  EXPECT_EQ(reads->load(), 4);

  // An order without lines needs no groups and does not fail for them.
  *t.now += 30s;
  *failing = true;
  EXPECT_EQ(get_order(deps, "3f6c2a10-5b7e-4c1d-9a2e-000000000020").status, 200);
}

}  // namespace
}  // namespace korvel::orders
