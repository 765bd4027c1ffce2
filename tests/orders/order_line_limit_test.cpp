// Large orders: the line limit of the order requests, and the batch variant
// check answering exactly as a check of each line on its own does.
#include "orders/order_keys.h"
#include "orders/order_records.h"
#include "orders/order_validation.h"
#include "orders/order_write_support.h"
#include "sql/statements.h"

namespace korvel::orders::test {
namespace {

using LargeOrders = TestOrders;

// What the check of one line at a time answers: the reference the batch
// check must equal.
std::vector<std::pair<int64_t, std::string>> CheckedOneByOne(const std::vector<OrderDetail>& lines) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].Qty1.valid || lines[i].Qty1.value <= 0) continue;
    VariantParts p = NormalizeVariantParts(lines[i]);
    if (p.item.empty()) {
      out.emplace_back(i, "ItemCode boş");
      continue;
    }
    auto rs = testing::erp_db()->query(db::erp_statement(sql::erp::variant_exists),
                                       {db::Param::str(p.item), db::Param::str(p.color), db::Param::str(p.dim1),
                                        db::Param::str(p.dim2)});
    if (rs.rows.at(0).int64(0) != 1) out.emplace_back(i, "prItemVariant\u2019ta yok");
  }
  return out;
}

TEST_F(LargeOrders, TheBatchCheckAnswersAsTheCheckOfEachLine) {
  // Every demo variant as it is, in the forms the front-end sends (lower
  // case, padded, "-" for no size) and slightly wrong; plus lines without
  // a quantity or an item code.
  auto variants = Sql("SELECT ItemCode, COALESCE(ColorCode, ''), COALESCE(ItemDim1Code, ''), "
                      "COALESCE(ItemDim2Code, '') FROM dbo.prItemVariant ORDER BY 1, 2, 3, 4 LIMIT 300");
  ASSERT_GT(variants.rows.size(), 10u);
  std::vector<OrderDetail> lines;
  auto add = [&](std::string item, std::string color, std::string dim1, std::string dim2, double qty) {
    bj::object l{{"ItemCode", item}, {"ColorCode", color}, {"ItemDim1Code", dim1}, {"ItemDim2Code", dim2},
                 {"Qty1", qty}, {"clientKey", "k" + std::to_string(lines.size())}};
    lines.push_back(ReadOrderDetail(l));
  };
  for (const auto& v : variants.rows) {
    std::string item = v.text(0), color = v.text(1), dim1 = v.text(2), dim2 = v.text(3);
    std::string lower = item;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    add(item, color, dim1, dim2, 1);
    add(" " + lower + " ", color, dim1.empty() ? "-" : dim1, dim2.empty() ? "_" : dim2, 2);
    add(item, color + "X", dim1, dim2, 1);
    add(item, color, dim1, dim2 + "9", 3);
    add(item + "-NOPE", color, dim1, dim2, 0);  // no quantity: not checked
  }
  add("", "BYZ", "M", "", 1);
  add("ÇİĞ-ÜRÜN", "", "", "", 1);
  add("E.PNT'; DROP TABLE x --", "\"", "\\", "", 1);

  std::vector<std::pair<int64_t, std::string>> batch;
  for (const auto& v : ValidateOrderVariants(*testing::erp_db(), lines)) batch.emplace_back(v.Index, v.Reason);
  auto reference = CheckedOneByOne(lines);
  EXPECT_EQ(batch, reference);
  EXPECT_GT(reference.size(), variants.rows.size());  // the wrong forms were found
  EXPECT_TRUE(ValidateOrderVariants(*testing::erp_db(), {}).empty());
}

TEST_F(LargeOrders, AnOrderAboveTheLineLimitIsRefusedBeforeAnythingHappens) {
  AppDeps deps = testing::deps();
  auto settings = std::make_shared<Settings>(*deps.settings);
  settings->order_max_lines = 3;
  deps.settings = settings;
  bj::array three{Line("S", 1), Line("M", 1), Line("L", 1)};
  bj::array four = three;
  four.push_back(Line("XL", 1));
  const std::string refusal = "Sipariş en fazla 3 satır içerebilir (4 satır gönderildi)";

  struct Case {
    const char* route;
    RouteHandler handler;
  } cases[] = {{"validate", ValidateOrderHandler}, {"create", CreateOrderHandler}, {"update", UpdateOrderHandler}};
  for (const auto& c : cases) {
    auto r = Call(c.handler, Body(Header(), four), Admin(), deps);
    EXPECT_EQ(r.status, 400) << c.route;
    EXPECT_EQ(r.body, refusal + "\n") << c.route;
  }
  EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderHeader WHERE Description = $1", {db::Param::str(kMarker)}), 0);
  // At the limit the order goes through.
  EXPECT_EQ(Call(ValidateOrderHandler, Body(Header(), three), Admin(), deps).status, 200);
  EXPECT_EQ(Call(CreateOrderHandler, Body(Header(), three), Admin(), deps).status, 200);
}

}  // namespace
}  // namespace korvel::orders::test
