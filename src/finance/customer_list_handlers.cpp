/*
 * Serves the two customer pickers: each handler requires claims, derives the caller's markets from
 * the request context and turns a failed read into a 500. Accounts are read from the ERP and
 * serialised on each request, while the customer list comes from the shared cache as JSON already
 * written.
 */
#include "finance/customer_list_handlers.h"

#include "auth/claims.h"
#include "authz/piyasa_scope.h"
#include "base/log.h"
#include "finance/customer_list_cache.h"
#include "finance/customer_lists.h"
#include "http/failures.h"

#include <fmt/ranges.h>

namespace korvel::finance {
namespace {

const http::FailureTable kAccountFailures{{http::Caught::any, 500, "db error", "❌ GetAccounts error: {}"}};
const http::FailureTable kCustomerListFailures{
    {http::Caught::any, 500, "Veritabanı hatası", "❌ Customer list error: {}"}};

}  // namespace

void GetAccountsHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  if (!auth::GetClaimsFromContext(req.ctx)) throw http::ErrorReply(401, "unauthorized");
  logging::logf("🔍 PIYASA CTX: [{}]", fmt::join(authz::GetPiyasaCodesFromCtx(req.ctx), " "));
  auto list = kAccountFailures([&] { return GetAccounts(*deps.erp, authz::CallerMarketsOf(req.ctx)); });
  http::write_json(res, 200, AccountsJson(list));
}

void GetCustomerListHandler(const AppDeps& deps, http::Request& req, http::Response& res) {
  auto claims = auth::GetClaimsFromContext(req.ctx);
  if (!claims) throw http::ErrorReply(401, "unauthorized");
  logging::logf("📥 /api/customers | user={} admin={}", claims->ID, claims->IsAdmin());
  // The pointer given to write_json points at body but shares ownership of the whole answer, so
  // the bytes stay valid even if the cache drops the entry meanwhile.
  auto list = kCustomerListFailures(
      [&] { return deps.customer_lists->Get(*deps.erp, authz::CallerMarketsOf(req.ctx)); });
  // The cached answer's own bytes go out, shared rather than copied: the
  // list of a large customer base runs to a megabyte.
  http::write_json(res, 200, std::shared_ptr<const std::string>(list, &list->body));
  logging::logf("✅ Customer list DONE | user={} | resultCount={}", claims->ID, list->count);
}

}  // namespace korvel::finance
