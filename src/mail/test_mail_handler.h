#pragma once
#include "deps/app_deps.h"

namespace korvel::mail {

// POST /api/test-mail {"to": address}: one test message to the address.
void TestMailHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::mail
