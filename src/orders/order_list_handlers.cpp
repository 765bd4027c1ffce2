#include "orders/order_list_handlers.h"

#include "auth/claims.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/log.h"
#include "base/utf8.h"
#include "http/reply.h"
#include "orders/order_bulk_close.h"
#include "orders/order_list.h"

#include <boost/json.hpp>

namespace korvel::orders {
namespace {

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
      if (!out.rows.back().ExchangeRateUSD) out.without_usd_rate = true;
    } catch (const std::exception& e) {
      log_skip(row, e);
    }
  }
  return out;
}

// Once per request, however many rows lack the rate.
void warn_without_usd_rate(const ReadRows& r, std::string_view route) {
  if (r.without_usd_rate)
    logging::logf("⚠️ USD kuru bulunamadı: USD tutarları boş bırakıldı | route={} | rows={}", route, r.rows.size());
}

// %q of the log lines: the text in double quotes with escapes.
std::string quoted(std::string_view s) {
  std::string out;
  json::append_quoted(out, s);
  return out;
}

}  // namespace

void OrderListRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::string raw = req.query("search");
  std::string search(text::trim_space(raw));
  logging::logf("📥 /api/orders/list search raw={} trimmed={} lenRaw={} lenTrim={}", quoted(raw), quoted(search),
                raw.size(), search.size());

  db::ResultSet rs;
  try {
    rs = GetOrderList(req.ctx, *deps.erp, *deps.pg, search);
  } catch (const std::exception& e) {
    logging::logf("❌ SQL sorgu hatası: {}", e.what());
    return http::write_error(res, 500, "Veritabanı hatası");
  }
  auto read = read_rows(rs, [](const db::Row& row, const std::exception& e) {
    logging::logf("⚠️ SCAN HATASI | OrderHeaderID={} | err={}", row.text(0), e.what());
  });
  rs = {};  // the orders are copied: a long list need not be held twice while its answer is written
  warn_without_usd_rate(read, "/api/orders/list");

  auto claims = auth::GetClaimsFromContext(req.ctx);
  logging::logf("✅ Order list DONE | user={} | search={} | resultCount={}", claims ? claims->ID : 0, quoted(search),
                read.rows.size());
  http::write_json(res, 200, OrderListJson(read.rows));
}

void OrderCloseReadyListRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::string search(text::trim_space(req.query("search")));

  db::ResultSet rs;
  try {
    rs = GetOrderListCloseReady(req.ctx, *deps.erp, *deps.pg, search);
  } catch (const std::exception& e) {
    logging::logf("❌ close-ready list query error: {}", e.what());
    return http::write_error(res, 500, "Veritabanı hatası");
  }
  auto read = read_rows(rs, [](const db::Row&, const std::exception& e) {
    logging::logf("⚠️ close-ready scan error: {}", e.what());
  });
  rs = {};
  warn_without_usd_rate(read, "/api/orders/close-ready");
  http::write_json(res, 200, OrderListJson(read.rows));
}

void OrderBulkCloseRoute(const AppDeps& deps, http::Request& req, http::Response& res) {
  res.headers.set("Content-Type", std::string(http::kJsonUtf8));
  std::vector<std::string> numbers;
  try {
    json::read(json::decode_object(req.body), "order_numbers", numbers);
  } catch (const std::exception&) {
    return http::write_error(res, 400, "Geçersiz JSON");
  }
  if (numbers.empty()) return http::write_error(res, 400, "order_numbers zorunludur");

  auto claims = auth::GetClaimsFromContext(req.ctx);
  std::string updatedBy(claims ? text::trim_space(claims->Username) : std::string_view{});
  if (updatedBy.empty()) updatedBy = "SYSTEM";

  int64_t affected = 0;
  try {
    affected = BulkCloseOrders(req.ctx, *deps.erp, *deps.pg, numbers, updatedBy);
  } catch (const std::exception& e) {
    logging::logf("❌ bulk close failed: {}", e.what());
    return http::write_error(res, 500, "Toplu kapatma sırasında hata oluştu");
  }
  json::Writer w;
  w.begin_object().key("affected").integer(affected).key("success").boolean(true).end_object();
  http::write_json(res, 200, std::move(w).finish());
}

}  // namespace korvel::orders
