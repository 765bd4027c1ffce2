#include "orders/order_list_handlers.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "db/param.h"
#include "http/failures.h"
#include "http/params.h"
#include "orders/order_bulk_close.h"
#include "orders/order_list.h"
#include "orders/order_list_excel.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <ctime>

namespace korvel::orders {
namespace {

const http::FailureTable kListFailures{{http::Caught::any, 500, "Veritabanı hatası", "❌ SQL sorgu hatası: {}"}};
const http::FailureTable kCloseReadyFailures{
    {http::Caught::any, 500, "Veritabanı hatası", "❌ close-ready list query error: {}"}};
const http::FailureTable kBulkCloseDecodeFailures{{http::Caught::any, 400, "Geçersiz JSON"}};
const http::FailureTable kBulkCloseFailures{
    {http::Caught::any, 500, "Toplu kapatma sırasında hata oluştu", "❌ bulk close failed: {}"}};
const http::FailureTable kExportFailures{{http::Caught::any, 500, "{}"}};
const http::FailureTable kExportScanFailures{{http::Caught::any, 500, "Scan error: {}"}};

constexpr std::string_view kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The caller the lists are scoped to. A request without claims fails like a
// failed market look-up, inside the step's table, as it always has.
const auth::Claims& CallerOf(const http::Request& req) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) throw std::runtime_error("unauthorized: claims not found");
  return *claims;
}

struct ReadRows {
  std::vector<OrderList> rows;
  bool without_usd_rate = false;
};

// Reads every row that can be read; an unreadable one is logged by
// log_skip and left out, so one bad row does not hide the others.
template <typename LogSkip>
ReadRows read_rows(const db::ResultSet& rs, LogSkip&& log_skip) {
  ReadRows out;
  out.rows.reserve(rs.rows.size());
  for (const auto& row : rs.rows) {
    try {
      out.rows.push_back(ReadOrderListRow(rs, row));
      // Set only after the row was read and stored, so a skipped row has no say in the warning.
      if (!out.rows.back().ExchangeRateUSD) out.without_usd_rate = true;
    } catch (const std::exception& e) {
      log_skip(row, e);
    }
  }
  return out;
}

// Once per request, however many rows lack the rate.
void warn_without_usd_rate(bool without_usd_rate, std::string_view route, size_t rows) {
  // The logged count is that of the rows read, not of those lacking the rate: one such row among
  // 40 logs rows=40.
  if (without_usd_rate)
    logging::logf("⚠️ USD kuru bulunamadı: USD tutarları boş bırakıldı | route={} | rows={}", route, rows);
}

// %q of the log lines: the text in double quotes with escapes.
std::string quoted(std::string_view s) {
  std::string out;
  json::append_quoted(out, s);
  return out;
}

// localtime_r fills the struct given to it instead of one shared by the process, so parallel
// requests do not disturb each other. 09:05:03 on 7 March 2025 gives 20250307_090503.
std::string local_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:%Y%m%d_%H%M%S}", local);
}

// The page a request asks for: none without limit and cursor (the whole
// list, as it has always been answered). A limit outside 1..1000, a cursor
// without a limit and a cursor no page could have given are refused.
std::optional<OrderListPage> requested_page(const http::Request& req) {
  bool has_limit = req.has_query("limit"), has_cursor = req.has_query("cursor");
  if (!has_limit && !has_cursor) return std::nullopt;
  if (!has_limit) throw http::ErrorReply(400, "cursor parametresi limit ile birlikte gönderilmelidir");
  auto limit = http::parse_int64(req.query("limit"));
  if (!limit || *limit < 1 || *limit > kOrderListMaxLimit)
    throw http::ErrorReply(400, fmt::format("limit 1 ile {} arasında bir tam sayı olmalıdır", kOrderListMaxLimit));
  OrderListPage page{*limit, std::nullopt};
  if (has_cursor) {
    page.after = DecodeOrderListCursor(req.query("cursor"));
    if (!page.after)
      throw http::ErrorReply(400, "Geçersiz cursor: önceki sayfanın X-Next-Cursor değeri olduğu gibi gönderilmelidir");
  }
  return page;
}

}  // namespace

void OrderListRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::string raw = req.query("search");
  std::string search = OrderSearchText(raw);
  logging::logf("📥 /api/orders/list search raw={} trimmed={} lenRaw={} lenTrim={}", quoted(raw), quoted(search),
                raw.size(), search.size());
  auto page = requested_page(req);

  db::ResultSet rs = kListFailures([&] { return GetOrderList(CallerOf(req), *deps.erp, *deps.pg, *deps.piyasa_cache, search, page); });
  // A page's statement answers one row more than asked when another page
  // follows; the cursor is the sort key of the page's last statement row,
  // even when that row is left out as unreadable, so the next page neither
  // repeats nor skips a row.
  std::optional<std::string> next_cursor;
  if (page && rs.rows.size() > static_cast<size_t>(page->limit)) {
    rs.rows.erase(rs.rows.begin() + page->limit, rs.rows.end());
    next_cursor = EncodeOrderListCursor(OrderListRowKey(rs, rs.rows.back()));
  }
  auto read = read_rows(rs, [](const db::Row& row, const std::exception& e) {
    logging::logf("⚠️ SCAN HATASI | OrderHeaderID={} | err={}", row.text(0), e.what());
  });
  rs = {};  // the orders are copied: a long list need not be held twice while its answer is written
  warn_without_usd_rate(read.without_usd_rate, "/api/orders/list", read.rows.size());

  auto claims = auth::GetClaimsFromContext(req.ctx);
  logging::logf("✅ Order list DONE | user={} | search={} | resultCount={}", claims ? claims->ID : 0, quoted(search),
                read.rows.size());
  if (page) {
    // A front-end on another origin may read the header only when it is
    // named here.
    res.headers.set("Access-Control-Expose-Headers", "X-Next-Cursor");
    if (next_cursor) res.headers.set("X-Next-Cursor", *next_cursor);
  }
  http::write_json(res, 200, OrderListJson(read.rows));
}

void OrderCloseReadyListRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::string search = OrderSearchText(req.query("search"));

  db::ResultSet rs =
      kCloseReadyFailures([&] { return GetOrderListCloseReady(CallerOf(req), *deps.erp, *deps.pg, *deps.piyasa_cache, search); });
  auto read = read_rows(rs, [](const db::Row&, const std::exception& e) {
    logging::logf("⚠️ close-ready scan error: {}", e.what());
  });
  rs = {};
  warn_without_usd_rate(read.without_usd_rate, "/api/orders/close-ready", read.rows.size());
  http::write_json(res, 200, OrderListJson(read.rows));
}

void OrderBulkCloseRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::vector<std::string> numbers;
  kBulkCloseDecodeFailures([&] { json::read(json::decode_object(req.body), "order_numbers", numbers); });
  if (numbers.empty()) throw http::ErrorReply(400, "order_numbers zorunludur");
  // Each number becomes a statement parameter: a list too long for one
  // statement is refused before the market look-up or the ERP.
  if (numbers.size() > db::kMaxListParameters)
    throw http::ErrorReply(400, fmt::format("En fazla {} sipariş numarası gönderilebilir ({} gönderildi)",
                                            db::kMaxListParameters, numbers.size()));

  auto claims = auth::GetClaimsFromContext(req.ctx);
  std::string updatedBy(claims ? text::trim_space(claims->Username) : std::string_view{});
  if (updatedBy.empty()) updatedBy = "SYSTEM";

  int64_t affected =
      kBulkCloseFailures([&] { return BulkCloseOrders(CallerOf(req), *deps.erp, *deps.pg, *deps.piyasa_cache, numbers, updatedBy); });
  json::Writer w;
  w.begin_object().key("affected").integer(affected).key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

void OrderListExcelRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Cache-Control", "no-store");
  // The search is the order list's: trimmed, and matched as the list
  // matches it.
  std::string search = OrderSearchText(req.query("search"));
  std::string curr_acc_code = req.query("CurrAccCode");
  std::string order_date = req.query("OrderDate");

  db::ResultSet rs = kExportFailures([&] {
    std::string scope = resolvePiyasaWhere(CallerOf(req), *deps.pg, *deps.piyasa_cache, "UPPER(f.CustomerAtt01)");
    return GetOrderListExcel(*deps.erp, scope, search, curr_acc_code, order_date);
  });
  auto rows = kExportScanFailures([&] { return ReadOrderListExcelRows(rs); });
  rs = {};  // the rows are copied; the result set need not outlive them
  bool without_usd_rate = std::any_of(rows.begin(), rows.end(), [](const auto& o) { return !o.ExchangeRateUSD; });
  warn_without_usd_rate(without_usd_rate, "/api/orders/export", rows.size());

  std::string workbook = kExportFailures([&] { return OrderListWorkbook(rows); });
  res.headers.set("Content-Type", std::string(kXlsxType));
  res.headers.set("Content-Disposition", fmt::format("attachment; filename=\"siparis_listesi_{}.xlsx\"", local_stamp()));
  res.headers.set("Content-Length", std::to_string(workbook.size()));
  res.status = 200;
  res.body = std::move(workbook);
}

}  // namespace korvel::orders
