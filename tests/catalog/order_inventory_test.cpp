#include "catalog/order_inventory.h"
#include "catalog/product_handlers.h"

#include "base/json_reader.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>

namespace korvel::catalog {
namespace {

void exec_erp(const std::string& sql) { testing::erp_db()->query(db::ErpStatement{"test", "", sql}, {}); }

// Products of this test only, with stock and open quantities whose sums are
// known: VR99T-INV-001 in colours, VR99T-INV-002 without colour (NULL, as
// older stock rows carry it), VR99T-INV-003 with a blank colour.
void load_fixture() {
  exec_erp("DELETE FROM trStock WHERE ItemCode LIKE 'VR99T-INV-%'");
  exec_erp("DELETE FROM trStockState WHERE ItemCode LIKE 'VR99T-INV-%'");
  exec_erp("DELETE FROM cdItem WHERE ItemCode LIKE 'VR99T-INV-%'");
  exec_erp(
      "INSERT INTO cdItem (ItemTypeCode, ItemCode, UnitOfMeasureCode1) VALUES"
      " (1, 'VR99T-INV-001', 'AD'), (1, 'VR99T-INV-002', 'AD'), (1, 'VR99T-INV-003', 'MT')");
  // (warehouse, colour, size, second dimension, in, out)
  exec_erp(
      "INSERT INTO trStock (CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode, ItemTypeCode,"
      " ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, In_Qty1, Out_Qty1)"
      " SELECT 1, '101', 5, '', w, 1, i, c, s, d, '', q_in, q_out FROM (VALUES"
      // BYZ M: 10 - 2 + 5 in two sales warehouses; the other two never count
      "  ('1-0-12', 'VR99T-INV-001', 'BYZ', 'M', '', 10, 2), ('1-0-21', 'VR99T-INV-001', 'BYZ', 'M', '', 5, 0),"
      "  ('1-0-99', 'VR99T-INV-001', 'BYZ', 'M', '', 100, 0), ('1-0-50', 'VR99T-INV-001', 'BYZ', 'M', '', 40, 0),"
      // BYZ L: less stock than is reserved
      "  ('1-0-12', 'VR99T-INV-001', 'BYZ', 'L', '', 4, 0),"
      // SYH S: one piece in each of the seven sales warehouses and one outside
      "  ('1-0-12', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0), ('1-0-21', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0),"
      "  ('1-0-10', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0), ('1-0-2', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0),"
      "  ('1-1-3', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0), ('1-2-4', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0),"
      "  ('1-2-5', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0), ('1-0-1', 'VR99T-INV-001', 'SYH', 'S', '', 1, 0),"
      // LCV M with and without a second colour
      "  ('1-0-12', 'VR99T-INV-001', 'LCV', 'M', 'BYZ', 6, 0), ('1-0-12', 'VR99T-INV-001', 'LCV', 'M', '', 3, 0),"
      // colourless: NULL colour, and a blank one on a metre item
      "  ('1-0-12', 'VR99T-INV-002', NULL, 'STD', '', 9, 0), ('1-2-4', 'VR99T-INV-002', NULL, 'STD', '', 2, 1),"
      "  ('1-0-12', 'VR99T-INV-003', '', '', '', 12.5, 0.125)"
      " ) AS t (w, i, c, s, d, q_in, q_out)");
  exec_erp(
      "INSERT INTO trStockState (StateType, CompanyCode, OfficeCode, StoreTypeCode, StoreCode, WarehouseCode,"
      " ItemTypeCode, ItemCode, ColorCode, ItemDim1Code, ItemDim2Code, ItemDim3Code, Qty1)"
      " SELECT k, 1, '101', 5, '', w, 1, i, c, s, '', '', q FROM (VALUES"
      "  ('Reserve', '1-0-12', 'VR99T-INV-001', 'BYZ', 'M', 3), ('DispOrder', '1-2-5', 'VR99T-INV-001', 'BYZ', 'M', 2),"
      "  ('Picking', '1-1-3', 'VR99T-INV-001', 'BYZ', 'M', 1), ('Reserve', '1-0-99', 'VR99T-INV-001', 'BYZ', 'M', 50),"
      "  ('Reserve', '1-0-12', 'VR99T-INV-001', 'BYZ', 'L', 10),"
      "  ('Picking', '1-0-12', 'VR99T-INV-002', NULL, 'STD', 1)"
      " ) AS t (k, w, i, c, s, q)");
}

struct Answer {
  int status;
  std::string body;
};

Answer call(const AppDeps& deps, const std::string& target) {
  auto req = http::make_request("GET", target);
  http::Response res;
  testing::handle(GetOrderInventoryHandler, deps, req, res);
  return {res.effective_status(), res.body};
}

// "colour/size/second" -> available quantity
std::map<std::string, double> quantities(const std::string& body) {
  std::map<std::string, double> out;
  if (body == "null\n") return out;
  auto doc = json::parse(body);
  for (const auto& v : doc.as_array()) {
    const auto& o = v.as_object();
    std::string key = std::string(o.at("RenkKodu").as_string()) + "/" + std::string(o.at("Beden").as_string()) + "/" +
                      std::string(o.at("Yaka").as_string());
    out[key] = o.at("KullanilabilirAdet").to_number<double>();
  }
  return out;
}

TEST(OrderInventory, AvailableQuantitiesPerColourSizeAndSecondColour) {
  KORVEL_REQUIRE_ERP_DB();
  load_fixture();
  using Q = std::map<std::string, double>;
  struct Case {
    std::string query;
    Q expected;
  } cases[] = {
      // only the seven sales warehouses count; open quantities are subtracted
      // and the result may be negative
      {"code=VR99T-INV-001&color=BYZ", Q{{"BYZ/M/", 7}, {"BYZ/L/", -6}}},
      {"code=VR99T-INV-001&color=SYH", Q{{"SYH/S/", 7}}},
      {"code=VR99T-INV-001&color=LCV", Q{{"LCV/M/BYZ", 6}, {"LCV/M/", 3}}},
      {"code=VR99T-INV-001&color=LCV&color2=BYZ", Q{{"LCV/M/BYZ", 6}}},
      {"code=vr99t-inv-001&color=%20lcv%20&color2=byz", Q{{"LCV/M/BYZ", 6}}},
      // without a colour only the colourless stock is listed
      {"code=VR99T-INV-001", Q{}},
      {"code=VR99T-INV-002", Q{{"/STD/", 9}}},
      {"code=VR99T-INV-002&color=&color2=", Q{{"/STD/", 9}}},
      {"code=VR99T-INV-003", Q{{"//", 12.38}}},  // metres round to two decimals
      {"code=NO-SUCH-CODE&color=BYZ", Q{}},
  };
  for (const auto& c : cases) {
    auto a = call(testing::deps(), "/api/order-inventory?" + c.query);
    ASSERT_EQ(a.status, 200) << c.query << ": " << a.body;
    EXPECT_EQ(quantities(a.body), c.expected) << c.query << ": " << a.body;
    if (c.expected.empty()) EXPECT_EQ(a.body, "null\n") << c.query;
  }
}

TEST(OrderInventory, AnswerFieldsOfAColourlessRow) {
  KORVEL_REQUIRE_ERP_DB();
  load_fixture();
  auto a = call(testing::deps(), "/api/order-inventory?code=VR99T-INV-002");
  EXPECT_EQ(a.body,
            "[{\"UrunKodu\":\"VR99T-INV-002\",\"RenkKodu\":\"\",\"RenkAciklamasi\":\"\",\"Beden\":\"STD\","
            "\"Yaka\":\"\",\"KullanilabilirAdet\":9}]\n");
}

TEST(OrderInventory, MissingCodeAnswers400) {
  for (const char* target : {"/api/order-inventory", "/api/order-inventory?code=&color=BYZ"}) {
    auto a = call(testing::deps(), target);
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, "Eksik parametre: code gerekli\n");
  }
}

// An ERP whose inventory statement fails as a cancelled one does, and that
// notes the time limit it was given.
struct CancellingErp : db::ErpDb {
  std::chrono::seconds timeout{0};
  db::Params params;
  db::ErpDialect dialect() const override { return db::ErpDialect::Postgres; }
  void ping() override {}
  db::ResultSet query(const db::ErpStatement&, const db::Params& p, std::chrono::seconds t) override {
    timeout = t;
    params = p;
    throw db::DbError("ERROR:  canceling statement due to statement timeout");
  }
  std::unique_ptr<db::ErpTx> begin() override { throw db::DbError("no transactions"); }
};

TEST(OrderInventory, TheStatementRunsWithinFifteenSecondsAndAFailureAnswers500) {
  auto erp = std::make_shared<CancellingErp>();
  AppDeps deps{nullptr, erp, nullptr};
  auto a = call(deps, "/api/order-inventory?code=VR25Y-GML-003&color2=");
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.body, "SQL hatası: ERROR:  canceling statement due to statement timeout\n");
  EXPECT_EQ(erp->timeout, std::chrono::seconds(15));
  ASSERT_EQ(erp->params.size(), 3u);
  EXPECT_EQ(erp->params[1].text, " ");  // blank colours travel as one space
  EXPECT_EQ(erp->params[2].text, " ");
}

}  // namespace
}  // namespace korvel::catalog
