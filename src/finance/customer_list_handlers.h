#pragma once
// GET /api/accounts and GET /api/customer-list: the customer pickers,
// limited to the caller's markets.
#include "deps/app_deps.h"

namespace korvel::finance {

void GetAccountsHandler(const AppDeps& deps, http::Request& req, http::Response& res);
void GetCustomerListHandler(const AppDeps& deps, http::Request& req, http::Response& res);

}  // namespace korvel::finance
