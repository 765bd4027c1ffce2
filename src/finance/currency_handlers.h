#pragma once
// GET /api/today-currency?code=USD: the day's rate, always uncached.
#include "deps/app_deps.h"

namespace korvel::finance {

void GetTodayCurrencyV3Handler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::finance
