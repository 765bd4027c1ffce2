// The database work of POST /api/order/create and /api/order/update run
// directly, without HTTP and without the handlers: the same ERP statements
// with the same parameters, one transaction per order, on N threads for D
// seconds. Prints orders per second: the ceiling bench/write-bench.sh
// compares the routes with.
//
//   korvel-bench-write-direct create|update THREADS SECONDS LINES [ORDER_ID...]
// Environment: MSSQL_CONN. An update run needs one order per thread (each
// thread updates its own order, as each HTTP client does).
#include "base/log.h"
#include "db/erp.h"
#include "orders/line_currency.h"
#include "orders/order_columns.h"
#include "orders/order_keys.h"
#include "orders/order_params.h"
#include "run_for.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvel;
using namespace korvel::orders;

namespace {

const char* kSizes[] = {"XS", "S", "M", "L", "XL", "XXL"};
const char* kColors[] = {"BYZ", "MAV"};

// The lines of the benchmark order: VR25Y-GML-001 in two colours and six sizes.
std::vector<OrderDetail> bench_lines(int n) {
  std::vector<OrderDetail> lines;
  for (int i = 0; i < n; ++i) {
    OrderDetail l;
    l.ItemCode = {"VR25Y-GML-001", true};
    l.ColorCode = {kColors[(i / 6) % 2], true};
    l.ItemDim1Code = {kSizes[i % 6], true};
    l.Qty1 = {static_cast<double>(i + 1), true};
    l.Price = {10, true};
    l.VatRate = {10, true};
    l.SortOrder = {i + 1, true};
    lines.push_back(l);
  }
  return lines;
}

db::Params variant_params(const OrderDetail& l) {
  auto p = NormalizeVariantParts(l);
  return {db::Param::str(p.item), db::Param::str(p.color), db::Param::str(p.dim1), db::Param::str(p.dim2)};
}

void write_line(db::ErpTx& tx, const OrderDetail& l, const std::string& id, const std::string& header,
                const WriteStamp& stamp, bool insert) {
  tx.query(db::erp_statement("variant_exists"), variant_params(l));
  if (insert) tx.query(db::erp_statement("order_line_insert"), LineInsertParams(l, id, header, stamp));
  else tx.query(db::erp_statement("order_line_update"), LineUpdateParams(l, id, header, stamp));
  upsertLineCurrency(tx, id, "TRY", 0, l.Price.value, l.Qty1.value, 0, 0, l.VatRate.value, l, stamp.user);
}

void create_order(db::ErpDb& erp, const std::vector<OrderDetail>& lines) {
  auto tx = erp.begin();
  WriteStamp stamp{"V3-AYSE3", LocalNow()};
  OrderHeader h;
  h.OrderHeaderID = NewUUID();
  h.CurrAccCode = {"IST 1001", true};
  h.Description = {"write benchmark", true};
  auto rs = tx->query(db::erp_statement("order_number_next"), {});
  h.OrderNumber = {rs.rows.front().text(0), true};
  tx->query(db::erp_statement("order_header_insert"), HeaderInsertParams(h, 1, stamp));
  for (const auto& l : lines) write_line(*tx, l, NewUUID(), h.OrderHeaderID, stamp, true);
  tx->commit();
}

void update_order(db::ErpDb& erp, const std::string& id, const std::vector<OrderDetail>& lines) {
  auto tx = erp.begin();
  WriteStamp stamp{"V3-AYSE3", LocalNow()};
  OrderHeader h;
  h.OrderHeaderID = id;
  h.Description = {"write benchmark", true};
  tx->query(db::erp_statement("order_header_lock"), {db::Param::str(id)});
  auto stored = tx->query(db::erp_statement("order_lines_stored"), {db::Param::str(id)});
  tx->query(db::erp_statement("order_header_update"), HeaderUpdateParams(h, 1, stamp));
  // Every stored line is sent back unchanged: each is updated in place.
  for (size_t i = 0; i < lines.size() && i < stored.rows.size(); ++i)
    write_line(*tx, lines[i], stored.rows[i].text(0), id, stamp, false);
  tx->commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s create|update THREADS SECONDS LINES [ORDER_ID...]\n", argv[0]);
    return 2;
  }
  std::string what = argv[1];
  int threads = std::atoi(argv[2]);
  int seconds = std::atoi(argv[3]);
  auto lines = bench_lines(std::atoi(argv[4]));
  std::vector<std::string> orders(argv + 5, argv + argc);
  if (what == "update" && static_cast<int>(orders.size()) < threads) {
    std::fprintf(stderr, "an update run needs one order id per thread\n");
    return 2;
  }
  logging::set_sink_for_tests([](logging::Stream, std::string_view) {});
  auto erp = db::open_erp(std::getenv("MSSQL_CONN"));

  auto counts = bench::run_for(threads, seconds, [&](int t) {
    if (what == "create") create_order(*erp, lines);
    else update_order(*erp, orders[t], lines);
    return true;
  });
  std::printf("%s: %d threads, %d s: %.1f orders/s (%ld failed)\n", what.c_str(), threads, seconds,
              static_cast<double>(counts.done) / seconds, counts.failed);
  return counts.failed > 0 ? 1 : 0;
}
