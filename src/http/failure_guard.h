#pragma once
#include "http/message.h"

namespace korvel::http {

// The last step of every route's error path. An ErrorReply is written as
// the answer it carries; any other failure of the route's guard or handler
// is logged as "🔥 PANIC <method> <path>" with the failure and the call
// stack and answered 500 "internal server error"; the process keeps serving.
Handler FailureGuard(Handler next);

}  // namespace korvel::http
