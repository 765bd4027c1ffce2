/*
 * Answers a rate request straight from the ERP, without going through deps.rate_cache. An empty
 * code is refused with 400 before the database is asked, and a failed read is answered as 404.
 */
#include "finance/currency_handlers.h"

#include "http/failures.h"
#include "rates/currency_rates.h"

namespace korvel::finance {
namespace {

const http::FailureTable kRateFailures{{http::Caught::any, 404, "Kur bulunamadı: {}"}};

}  // namespace

void GetTodayCurrencyV3Handler(const AppDeps& deps, http::Request& req, http::Response& res) {
  std::string code = req.query("code");
  if (code.empty()) throw http::ErrorReply(400, "Eksik parametre: code");
  auto rate = kRateFailures([&] { return rates::GetTodayCurrencyV3(*deps.erp, code); });
  http::write_json(res, 200, rates::TodayCurrencyV3Json(rate), "application/json");
}

}  // namespace korvel::finance
