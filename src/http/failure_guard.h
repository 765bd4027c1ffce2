#pragma once
#include "http/message.h"

namespace korvel::http {

// Catches an unexpected failure of a protected route's guard or handler:
// logs "🔥 PANIC <method> <path>" with the failure and the call stack and
// answers 500 "internal server error"; the process keeps serving.
Handler FailureGuard(Handler next);

}  // namespace korvel::http
