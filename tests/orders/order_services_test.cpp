// The order services without HTTP: what a creation stores reads back the
// same, a refusal in the middle of a write leaves nothing of it behind, and
// the caller's markets bound every write.
#include "orders/order_columns.h"
#include "orders/order_keys.h"
#include "orders/order_read.h"
#include "orders/order_validation.h"
#include "orders/order_write.h"
#include "orders/order_write_support.h"

namespace korvel::orders::test {
namespace {

// The flag true lifts the market limit and the list is then left empty; with false the list is the
// limit.
const authz::CallerMarkets kAdmin{true, {}};
const authz::CallerMarkets kIstanbul{false, {"IST"}};
const authz::CallerMarkets kIzmir{false, {"IZM"}};

// Name "ayse" with group 300 gives the audit user V3-AYSE3, which the read-back test expects as
// the creator.
users::User Writer() {
  users::User u;
  u.Username = "korvel.test";
  u.V3Username = "ayse";
  u.V3UserGroup = 300;
  return u;
}

std::vector<OrderDetail> Details(const bj::array& lines) {
  std::vector<OrderDetail> out;
  for (const auto& l : lines) out.push_back(ReadOrderDetail(l.as_object()));
  return out;
}

// Calls the writer directly with the JSON already turned into records, so there is no handler to
// turn a failure into an HTTP answer and the tests see the exception itself.
InsertedOrder InsertAs(const authz::CallerMarkets& markets, const bj::object& header, const bj::array& lines) {
  return InsertOrder(*testing::erp_db(), markets, ReadOrderHeader(header), Details(lines), Writer());
}

// The trailing % also catches descriptions with a suffix. The count covers all marked orders, so
// expecting 0 holds only while no earlier order with the marker is left.
int64_t TestOrderCount() { return Count("SELECT count(*) FROM dbo.trOrderHeader WHERE Description LIKE 'korvel-test%'"); }

using OrderServices = TestOrders;

TEST_F(OrderServices, ACreatedOrderReadsBackAsItWasSent) {
  auto created = InsertAs(kIstanbul, Header(), {Line("S", 2, "k1"), Line("M", 3.5, "k2")});
  ASSERT_EQ(created.Lines.size(), 2u);

  Order read = ReadOrderInScope(*testing::erp_db(), *testing::deps().product_groups, *testing::deps().customer_scopes, kIstanbul, created.OrderHeaderID);
  // Ids are compared in upper case and texts trimmed, so that letter case and padding do not count
  // as differences.
  EXPECT_EQ(Upper(read.header.OrderHeaderID), Upper(created.OrderHeaderID));
  EXPECT_EQ(read.header.OrderNumber.value, created.OrderNumber);
  EXPECT_EQ(Trimmed(read.header.CurrAccCode), "IST 1001");
  EXPECT_EQ(Trimmed(read.header.Description), kMarker);
  EXPECT_EQ(Trimmed(read.header.CreatedUserName), "V3-AYSE3");

  // The creation's answer lists the lines in the order sent, so index 0 belongs to k1 and index 1
  // to k2.
  std::map<std::string, std::string> sent_ids{{"k1", created.Lines[0].OrderLineID}, {"k2", created.Lines[1].OrderLineID}};
  struct Expected {
    std::string key, color, size;
    double qty;
  } expected[] = {{"k1", "BYZ", "S", 2}, {"k2", "BYZ", "M", 3.5}};
  ASSERT_EQ(read.lines.size(), 2u);
  for (const auto& e : expected) {
    // Lines are found by id and not by position, so the test does not depend on the order in which
    // they are read back.
    auto it = std::find_if(read.lines.begin(), read.lines.end(),
                           [&](const OrderDetail& d) { return Upper(d.OrderLineID) == Upper(sent_ids[e.key]); });
    ASSERT_NE(it, read.lines.end()) << e.key;
    EXPECT_EQ(Trimmed(it->ItemCode), "VR25Y-GML-001") << e.key;
    EXPECT_EQ(Trimmed(it->ColorCode), e.color) << e.key;
    EXPECT_EQ(Trimmed(it->ItemDim1Code), e.size) << e.key;
    EXPECT_EQ(it->Qty1.value, e.qty) << e.key;
    EXPECT_EQ(it->Price.value, 10.0) << e.key;
  }
}

TEST_F(OrderServices, ARefusalStoresNothing) {
  struct Case {
    std::string name;
    authz::CallerMarkets markets;
    bj::array lines;
    std::string error;  // the failure's message
  } cases[] = {
      {"customer outside the caller's markets", kIzmir, {Line("S", 1)}, "IST 1001"},
      {"unknown variant after a good line", kAdmin, {Line("S", 1, "a"), Line("S", 1, "b", "NOPE")},
       "Tanımsız ürün kombinasyonu"},
      {"the same variant twice", kAdmin, {Line("S", 1, "a"), Line("S", 2, "b")},
       "Duplicate satır (comboKey=VR25Y-GML-001||BYZ||S||, ClientKey=b)"},
  };
  // ADD_FAILURE does not throw, so an order stored by mistake is reported and the count below
  // still runs for that case.
  for (const auto& c : cases) {
    try {
      InsertAs(c.markets, Header(), c.lines);
      ADD_FAILURE() << c.name << ": stored";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.name;
    }
    // In the second and third case a good line comes before the bad one, so 0 here also shows that
    // work done before the refusal is undone.
    EXPECT_EQ(TestOrderCount(), 0) << c.name;
  }
  // The market is checked even when there are no lines, and the refusal has its own type, which
  // the message comparison above does not look at.
  EXPECT_THROW(InsertAs(kIzmir, Header(), {}), Forbidden);
}

TEST_F(OrderServices, UpdatesStayWithinTheCallersMarketsAndAreWholeOrNothing) {
  auto created = InsertAs(kAdmin, Header(), {Line("S", 1, "a"), Line("M", 1, "b")});
  auto before = StoredLines(created.OrderHeaderID);
  auto header = ReadOrderHeader(Header());
  header.OrderHeaderID = created.OrderHeaderID;
  // Builds two stored lines named by their ids and a new third one. The quantity of b and the
  // colour of c vary, so a refused and an accepted call can differ in the colour alone.
  auto lines = [&](double qty_b, const std::string& color_c) {
    auto a = Line("S", 5, "a");
    a["OrderLineID"] = created.Lines[0].OrderLineID;
    auto b = Line("M", qty_b, "b");
    b["OrderLineID"] = created.Lines[1].OrderLineID;
    return Details({a, b, Line("L", 1, "c", color_c)});
  };

  // Outside the caller's markets the order does not exist.
  EXPECT_THROW(UpdateOrder(*testing::erp_db(), kIzmir, header, lines(2, "BYZ"), Writer()), OrderNotFound);
  EXPECT_EQ(StoredLines(created.OrderHeaderID).size(), before.size());
  // A refused third line undoes the changes to the first two.
  EXPECT_THROW(UpdateOrder(*testing::erp_db(), kIstanbul, header, lines(2, "NOPE"), Writer()), ValidationError);
  // The stored quantities are 1 and 1, and the refused call sent 5 and 2, so a change left behind
  // would show.
  auto after = StoredLines(created.OrderHeaderID);
  ASSERT_EQ(after.size(), before.size());
  // at() throws for a missing id, so a line deleted and stored again under a new id would be
  // noticed too.
  for (const auto& [id, l] : before) EXPECT_EQ(after.at(id).qty, l.qty) << id;

  auto results = UpdateOrder(*testing::erp_db(), kIstanbul, header, lines(2, "BYZ"), Writer());
  EXPECT_EQ(results.size(), 3u);
  auto updated = StoredLines(created.OrderHeaderID);
  EXPECT_EQ(updated.size(), 3u);
  // StoredLines keys its map by upper-case id, so the id from the creation is converted before the
  // lookup.
  EXPECT_EQ(updated.at(Upper(created.Lines[0].OrderLineID)).qty, 5);
  EXPECT_EQ(updated.at(Upper(created.Lines[1].OrderLineID)).qty, 2);
}

// The line insert and update bind the columns they share alike, except the
// quantities a new line leaves absent.
TEST(OrderLineColumns, InsertAndUpdateBindTheSharedColumnsAlike) {
  const WriteStamp stamp{"V3-AYSE3", "2025-01-02 03:04:05"};
  auto with_qty = ReadOrderDetail(Line("S", 2, "k"));
  // Sets no quantity at all, and puts blanks around the colour so that both binders must treat
  // them alike.
  auto without_qty = ReadOrderDetail(bj::object{{"ItemCode", "VR25Y-GML-001"}, {"ColorCode", " BYZ "}});
  for (const auto* line : {&with_qty, &without_qty}) {
    auto insert = LineInsertParams(*line, "line-id", "header-id", stamp);
    auto update = LineUpdateParams(*line, "line-id", "header-id", stamp);
    ASSERT_EQ(insert.size(), 45u);
    ASSERT_EQ(update.size(), 43u);
    // The insert binds the line id first, which shifts the shared columns by one: column i of the
    // update is i + 1 in the insert. The update binds its two ids at the end, at 41 and 42.
    EXPECT_EQ(insert.front().text, "line-id");
    EXPECT_EQ(update[41].text, "line-id");
    EXPECT_EQ(update[42].text, "header-id");
    for (size_t i = 0; i < 36; ++i) {
      bool quantity = i >= 7 && i <= 10;  // Qty1, Qty2, CancelQty1, CancelQty2
      // For the line with quantity 2, index 7 is compared like any other column and 8 to 10 are
      // absent. For the line without one, all four are absent: NULL in the insert, but a float 0
      // in the update.
      if (quantity && (line == &without_qty || i > 7)) {
        EXPECT_TRUE(insert[i + 1].is_null()) << i;
        EXPECT_EQ(update[i].kind, db::Param::Kind::Float) << i;
        EXPECT_EQ(update[i].text, "0") << i;
        continue;
      }
      // The kind is compared as well as the text, because the same text bound as another type is
      // not the same parameter.
      EXPECT_EQ(insert[i + 1].kind, update[i].kind) << i;
      EXPECT_EQ(insert[i + 1].text, update[i].text) << i;
    }
    // The last three values sit four places apart: 42 to 44 in the insert against 38 to 40 in the
    // update.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(insert[42 + i].text, update[38 + i].text) << i;
  }
}

}  // namespace
}  // namespace korvel::orders::test
