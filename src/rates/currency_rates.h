#pragma once
// Exchange rates of the ERP against the Turkish lira: the plain look-up
// and a five-minute cache over it (one, owned by the application, shared
// by every request).
#include "db/erp.h"
#include "db/erp_columns.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>


namespace korvel::rates {

// The columns GetTodayCurrencyV3 reads.
inline constexpr db::ErpColumn kTodayCurrencyColumns[] = {
    {"CurrencyCode", db::ColumnClass::Text},
    {"RelationCurrencyCode", db::ColumnClass::Text},
    {"ExchangeTypeCode", db::ColumnClass::Integer},
    {"Rate", db::ColumnClass::Decimal},
    {"Date", db::ColumnClass::Text},
};

struct TodayCurrencyV3 {
  std::string CurrencyCode;          // "currencyCode": the currency asked for
  std::string RelationCurrencyCode;  // "relationCurrencyCode": always TRY
  int64_t ExchangeTypeCode = 0;      // "exchangeTypeCode": always 6
  double Rate = 0;                   // "rate": lira per unit, > 0
  std::string Date;                  // "date": YYYY-MM-DD of the rate
};

// The JSON object of a rate, with its line break.
std::string TodayCurrencyV3Json(const TodayCurrencyV3& c);

// The positive type-6 rate against TRY whose date lies nearest to today,
// past or future. Throws db::DbError "kur bilgisi alınamadı: ..." on any
// failure, a missing rate included.
TodayCurrencyV3 GetTodayCurrencyV3(db::ErpDb& erp, const std::string& code);

// Rates per currency code, each kept for five minutes from the moment the
// look-up that fetched it began. Records are shared between callers and
// never changed. A miss queries without holding the lock, so concurrent
// misses for one code may each query; the last one stored stays.
class CurrencyCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Lookup = std::function<TodayCurrencyV3(db::ErpDb&, const std::string&)>;
  static constexpr std::chrono::minutes kTTL{5};

  explicit CurrencyCache(Clock clock = std::chrono::steady_clock::now, Lookup lookup = GetTodayCurrencyV3);

  // Throws what the look-up throws; a failure is not cached.
  std::shared_ptr<const TodayCurrencyV3> Get(db::ErpDb& erp, const std::string& code);

 private:
  struct Item {
    std::shared_ptr<const TodayCurrencyV3> data;
    std::chrono::steady_clock::time_point expiresAt;
  };
  Clock clock_;
  Lookup lookup_;
  std::shared_mutex cacheMutex_;
  std::map<std::string, Item, std::less<>> items_;
};

// The cache's look-up under the name the price lists use.
inline std::shared_ptr<const TodayCurrencyV3> GetCachedCurrencyV3(CurrencyCache& cache, db::ErpDb& erp,
                                                                  const std::string& code) {
  return cache.Get(erp, code);
}

}  // namespace korvel::rates
