/*
 * Reads a currency's rate from the ERP, keeps it in memory by code and writes it as JSON. Get
 * calls lookup_, by default GetTodayCurrencyV3, when the map holds no unexpired record for the
 * code. Readers share cacheMutex_ and a store takes it exclusively.
 */
#include "rates/currency_rates.h"

#include "base/json_writer.h"
#include "sql/statements.h"

#include <mutex>

namespace korvel::rates {

std::string TodayCurrencyV3Json(const TodayCurrencyV3& c) {
  json::Writer w;
  w.begin_object()
      .key("currencyCode").string(c.CurrencyCode)
      .key("relationCurrencyCode").string(c.RelationCurrencyCode)
      .key("exchangeTypeCode").integer(c.ExchangeTypeCode)
      .key("rate").number(c.Rate)
      .key("date").string(c.Date)
      .end_object();
  return std::move(w).finish();
}

TodayCurrencyV3 GetTodayCurrencyV3(db::ErpDb& erp, const std::string& code) {
  try {
    auto rs = erp.query(db::erp_statement(sql::erp::today_currency), {db::Param::str(code)});
    // Thrown inside the try, so a missing rate gets the prefix too: "kur bilgisi alınamadı: sql:
    // no rows in result set".
    if (rs.empty()) throw db::DbError("sql: no rows in result set");
    const auto& row = rs.rows.front();
    return TodayCurrencyV3{row.text(db::column_at(kTodayCurrencyColumns, "CurrencyCode")), row.text(db::column_at(kTodayCurrencyColumns, "RelationCurrencyCode")), row.int64(db::column_at(kTodayCurrencyColumns, "ExchangeTypeCode")), row.f64(db::column_at(kTodayCurrencyColumns, "Rate")), row.text(db::column_at(kTodayCurrencyColumns, "Date"))};
  } catch (const std::exception& e) {
    throw db::DbError(std::string("kur bilgisi alınamadı: ") + e.what());
  }
}

CurrencyCache::CurrencyCache(Clock clock, Lookup lookup) : clock_(std::move(clock)), lookup_(std::move(lookup)) {}

std::shared_ptr<const TodayCurrencyV3> CurrencyCache::Get(db::ErpDb& erp, const std::string& code) {
  // The lifetime counts from entry, so a slow query does not lengthen it.
  auto now = clock_();
  {
    std::shared_lock lock(cacheMutex_);
    // The end is exclusive: a record fetched at second 0 is served at 299 and looked up again at
    // 300.
    if (auto it = items_.find(code); it != items_.end() && now < it->second.expiresAt) return it->second.data;
  }
  auto fresh = std::make_shared<const TodayCurrencyV3>(lookup_(erp, code));
  std::unique_lock lock(cacheMutex_);
  // Replaces an expired record; callers still holding the old one keep it alive through their
  // shared_ptr.
  items_[code] = Item{fresh, now + kTTL};
  return fresh;
}

}  // namespace korvel::rates
