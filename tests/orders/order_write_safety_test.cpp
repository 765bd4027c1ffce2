// The order writes under concurrency and under faults: numbers stay unique,
// concurrent updates of one order serialise, and a failure at any point of
// a creation leaves no part of the order behind.
#include "orders/order_params.h"
#include "orders/order_write_support.h"

#include <latch>
#include <random>
#include <set>
#include <thread>

namespace korvel::orders::test {
namespace {

using OrderWriteSafety = TestOrders;

TEST_F(OrderWriteSafety, ConcurrentCreationsGetDistinctNumbersAndCompleteOrders) {
  constexpr int kClients = 32;
  std::vector<Reply> replies(kClients);
  // The threads build their requests first and then wait for each other, so the 32 creations start
  // together. Without the latch the first could be finished before the last begins.
  std::latch start(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    // The index is copied because the loop goes on changing it. Each thread writes only its own
    // element of a vector that already has its full size, so no lock is needed, and the replies
    // are read after the joins.
    threads.emplace_back([&, i] {
      auto header = Header();
      header["OrderNumber"] = "LOCAL-" + std::to_string(i);
      // A currency other than TRY gives a line two currency rows, so a line stored without all its
      // rows can be noticed.
      header["DocCurrencyCode"] = "USD";
      bj::array lines;
      for (const char* size : {"S", "M", "L"}) {
        auto l = Line(size, 2, size);
        l["DocCurrencyCode"] = "USD";
        lines.push_back(l);
      }
      start.arrive_and_wait();
      replies[i] = Call(CreateOrderHandler, Body(header, lines));
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> numbers;
  for (const auto& r : replies) {
    ASSERT_EQ(r.status, 200) << r.body;
    auto answer = r.json().as_object();
    numbers.insert(std::string(answer.at("orderNumber").as_string()));
    auto lines = StoredLines(std::string(answer.at("orderID").as_string()));
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& [id, l] : lines) EXPECT_EQ(l.currency_rows, 2) << id;  // USD and TRY rows
  }
  // A set drops duplicates, so it reaches 32 only if no two orders got the same number.
  EXPECT_EQ(numbers.size(), size_t{kClients});
}

// Two clients send back the same order at once, each with a new line of the
// same variant and another quantity. Whichever runs second must see the
// first one's line and update it, not add a second one.
TEST_F(OrderWriteSafety, ConcurrentUpdatesOfOneOrderSerialise) {
  // Which thread wins is left to the scheduler, so several rounds, each with a new order, give a
  // lost update more chances to show.
  for (int round = 0; round < 8; ++round) {
    auto answer = Create(Header(), {Line("M", 1, "a"), Line("L", 1, "b")});
    std::string id(answer.at("orderID").as_string());
    std::string a(answer.at("lineResults").as_array()[0].at("orderLineID").as_string());
    // M is named by its id, L is left out and so deleted, and XL comes without an id, so the
    // second update can find it only by its variant.
    auto update = [&](double qa, double qx) {
      auto la = Line("M", qa, "a");
      la["OrderLineID"] = a;
      bj::object header = Header();
      header["OrderHeaderID"] = id;
      return Body(header, {la, Line("XL", qx, "x")});
    };
    std::string bodies[2] = {update(5, 1), update(7, 2)};
    Reply replies[2];
    std::latch start(2);
    std::thread t1([&] { start.arrive_and_wait(); replies[0] = Call(UpdateOrderHandler, bodies[0]); });
    std::thread t2([&] { start.arrive_and_wait(); replies[1] = Call(UpdateOrderHandler, bodies[1]); });
    t1.join();
    t2.join();
    ASSERT_EQ(replies[0].status, 200) << replies[0].body;
    ASSERT_EQ(replies[1].status, 200) << replies[1].body;

    auto lines = StoredLines(id);
    // M and XL are left. A third line would mean that both updates inserted XL, neither seeing the
    // other's.
    ASSERT_EQ(lines.size(), 2u) << "round " << round;
    std::map<std::string, double> qty;
    for (const auto& [lid, l] : lines) {
      qty[l.variant] = l.qty;
      EXPECT_EQ(l.currency_rows, 1);
    }
    std::pair<double, double> got{qty["VR25Y-GML-001/BYZ/M"], qty["VR25Y-GML-001/BYZ/XL"]};
    // Both quantities must come from the same request. A pair such as 5 and 2 would mean that the
    // two updates were mixed.
    EXPECT_TRUE(got == std::pair(5.0, 1.0) || got == std::pair(7.0, 2.0)) << got.first << "/" << got.second;
    // The currency amount must fit the line's own quantity, so a row written by one request beside
    // a line written by the other would be counted.
    EXPECT_EQ(Count("SELECT count(*) FROM dbo.trOrderLineCurrency c JOIN dbo.trOrderLine l USING (OrderLineID)"
                    " WHERE l.OrderHeaderID = $1 AND c.Amount <> l.Price * l.Qty1",
                    {db::Param::str(id)}),
              0);
  }
}

// An ERP whose transactions fail at one chosen statement (counted from 1)
// or at the commit, in one of three ways.
enum class Fault { BeforeStatement, AfterStatement, InDatabase };

// Wraps a real transaction, which it owns, and counts its queries and the commit with one counter.
// The chosen step fails once; later calls have a higher count and reach the real transaction
// again.
class FaultyTx : public db::ErpTx {
 public:
  FaultyTx(std::unique_ptr<db::ErpTx> tx, int failAt, Fault how) : tx_(std::move(tx)), failAt_(failAt), how_(how) {}
  db::ResultSet query(const db::ErpStatement& stmt, const db::Params& params) override {
    if (++n_ != failAt_) return tx_->query(stmt, params);
    switch (how_) {
      case Fault::BeforeStatement:
        throw db::DbError("injected fault before " + stmt.name);
      case Fault::AfterStatement:
        // The statement has taken effect inside the transaction although the caller sees an error,
        // so only a rollback can remove its result.
        tx_->query(stmt, params);  // done, but the answer is lost
        throw db::DbError("injected fault after " + stmt.name);
      case Fault::InDatabase:
        // The database itself fails the statement; PostgreSQL then refuses
        // everything up to the end of the transaction.
        return tx_->query(db::ErpStatement{"fault", "SELECT 1/0", "SELECT 1/0"}, {});
    }
    // Reached only if the fault kind is none of the three values, since every case above returns
    // or throws.
    return {};
  }
  void commit() override {
    // The fault comes before the real commit: all statements have run, but nothing is final yet.
    // The fault kind makes no difference here.
    if (++n_ == failAt_) throw db::DbError("injected fault at commit");
    tx_->commit();
  }
  // A rollback is neither counted nor made to fail, so the cleanup after a fault always reaches
  // the real transaction.
  void rollback() override { tx_->rollback(); }

 private:
  std::unique_ptr<db::ErpTx> tx_;
  int failAt_;
  Fault how_;
  int n_ = 0;
};

// Faults apply only inside transactions; queries made directly on the database pass through
// unchanged. Each begin() hands out a wrapper whose count starts at zero, so a second transaction
// would fail at the same step again.
class FaultyErp : public db::ErpDb {
 public:
  FaultyErp(std::shared_ptr<db::ErpDb> real, int failAt, Fault how) : real_(std::move(real)), failAt_(failAt), how_(how) {}
  db::ErpDialect dialect() const override { return real_->dialect(); }
  void ping() override { real_->ping(); }
  db::ResultSet query(const db::ErpStatement& stmt, const db::Params& params, std::chrono::seconds t) override {
    return real_->query(stmt, params, t);
  }
  std::unique_ptr<db::ErpTx> begin() override {
    return std::make_unique<FaultyTx>(real_->begin(), failAt_, how_);
  }

 private:
  std::shared_ptr<db::ErpDb> real_;
  int failAt_;
  Fault how_;
};

TEST_F(OrderWriteSafety, AFaultAnywhereLeavesNoPartOfTheOrder) {
  constexpr int kLines = 6;
  // Number, header, then per USD line: variant check, line, two currency rows.
  constexpr int kStatements = 2 + 4 * kLines;
  // A fixed seed makes the sequence of fault points and kinds repeatable, so a failed run can be
  // reproduced by its number.
  std::mt19937 rng(20261215);
  // With six lines there are 2 + 4 x 6 = 26 statements, so points 1 to 26 hit a statement, 27 hits
  // the commit, and 28 is never reached and lets the creation succeed.
  std::uniform_int_distribution<int> point(1, kStatements + 2);  // + commit, + no fault
  std::uniform_int_distribution<int> kind(0, 2);
  int partial = 0, failed = 0, complete = 0;
  for (int run = 0; run < 200; ++run) {
    int at = point(rng);
    Fault how = static_cast<Fault>(kind(rng));
    // The run number makes the description unique, so the header count sees this run's order and
    // not one that an earlier run completed.
    std::string description = kMarker + " fault " + std::to_string(run);
    auto header = Header("IST 1001", description);
    header["DocCurrencyCode"] = "USD";
    bj::array lines;
    std::vector<std::string> ids;
    const char* sizes[kLines] = {"XS", "S", "M", "L", "XL", "XXL"};
    for (int i = 0; i < kLines; ++i) {
      // The test picks the line ids itself, so lines and currency rows can be looked for even when
      // the creation fails and returns no ids, and even if they were left without a header.
      ids.push_back(NewUUID());
      auto l = Line(sizes[i], i + 1.0);
      l["OrderLineID"] = ids.back();
      l["DocCurrencyCode"] = "USD";
      lines.push_back(l);
    }
    // A new wrapper is made for each run, so the fault applies to this one request.
    AppDeps deps{testing::app_db(), std::make_shared<FaultyErp>(testing::erp_db(), at, how), nullptr};
    auto r = Call(CreateOrderHandler, Body(header, lines), Admin(), deps);

    int64_t headers = Count("SELECT count(*) FROM dbo.trOrderHeader WHERE Description = $1",
                            {db::Param::str(description)});
    int64_t stored_lines = 0, rows = 0;
    for (const auto& id : ids) {
      stored_lines += Count("SELECT count(*) FROM dbo.trOrderLine WHERE OrderLineID = $1", {db::Param::str(id)});
      rows += Count("SELECT count(*) FROM dbo.trOrderLineCurrency WHERE OrderLineID = $1", {db::Param::str(id)});
    }
    // A whole order is 1 header, 6 lines and 12 currency rows, two for each USD line. Anything
    // between that and nothing at all is counted as partial.
    bool none = headers == 0 && stored_lines == 0 && rows == 0;
    bool whole = headers == 1 && stored_lines == kLines && rows == 2 * kLines;
    if (!none && !whole) ++partial;
    // Any point up to 27 must give both a 500 and an empty database, whichever way the step
    // failed, including when the statement had in fact run.
    if (at <= kStatements + 1) {
      EXPECT_EQ(r.status, 500) << "run " << run << " at " << at;
      EXPECT_TRUE(none) << "run " << run << " at " << at;
      ++failed;
    } else {
      EXPECT_EQ(r.status, 200) << r.body;
      EXPECT_TRUE(whole) << "run " << run;
      ++complete;
    }
  }
  EXPECT_EQ(partial, 0);
  // About 27 of 28 points fail, so some 193 of the 200 runs should land here and about 7 should
  // complete. The two bounds make sure that both outcomes were really exercised.
  EXPECT_GT(failed, 150);
  EXPECT_GT(complete, 0);
}

}  // namespace
}  // namespace korvel::orders::test
