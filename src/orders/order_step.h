#pragma once
// One step of an order read or write. A failed step names itself in the
// failure ("header insert hatasi: ..."), so the one error the caller gets
// says where the work stopped; a write's transaction is rolled back by
// leaving it.
#include "db/result.h"
#include "orders/order_validation.h"

#include <fmt/format.h>

#include <exception>
#include <string_view>
#include <utility>

namespace korvel::orders {

struct NoStepLog {
  void operator()(const std::exception&) const {}
};

// Runs f. A failure is first given to log (for the step's own progress
// line); it then leaves as db::DbError "prefix" + its message, except a
// refused line (ValidationError), which stays what it is for the structured
// answer. With an empty prefix every failure leaves unchanged.
template <typename F, typename Log = NoStepLog>
decltype(auto) OrderStep(std::string_view prefix, F&& f, Log&& log = {}) {
  try {
    return std::forward<F>(f)();
  } catch (const std::exception& e) {
    log(e);
    if (prefix.empty() || dynamic_cast<const ValidationError*>(&e)) throw;
    throw db::DbError(fmt::format("{}{}", prefix, e.what()));
  }
}

}  // namespace korvel::orders
