#pragma once
// What every handler is given: the shared pools and services, set once at
// start-up. A handler is a plain function of (deps, request, response); the
// route table binds it, so no handler needs a factory of its own.
//
// This header sits just above http and db, so handlers at any layer above
// it (auditlog, authz, the features) can take it without reaching up.
#include "base/settings.h"
#include "http/message.h"
#include "rates/currency_rates.h"

#include <atomic>
#include <memory>

namespace korvel::db {
class PgPool;
class ErpDb;
class StatementGate;
}  // namespace korvel::db
namespace korvel::mail {
class Mailer;
}
namespace korvel::auth {
class PasswordLane;
class LoginThrottle;
}  // namespace korvel::auth
// Declared here rather than included: authz's handlers include this header.
namespace korvel::authz {
class PiyasaCache;
std::shared_ptr<PiyasaCache> NewPiyasaCache();
class RouteDecisionCache;
std::shared_ptr<RouteDecisionCache> NewRouteDecisionCache();
class UserStandingCache;
std::shared_ptr<UserStandingCache> NewUserStandingCache();
}  // namespace korvel::authz
namespace korvel::auditlog {
class ActivityWriter;
}
// Declared here rather than included: the features sit above this header.
namespace korvel::catalog {
class ProductGroupCache;
std::shared_ptr<ProductGroupCache> NewProductGroupCache(long bound_seconds);
}  // namespace korvel::catalog
namespace korvel::finance {
class CustomerListCache;
std::shared_ptr<CustomerListCache> NewCustomerListCache(long bound_seconds);
}  // namespace korvel::finance
namespace korvel::orders {
class CustomerScopeCache;
std::shared_ptr<CustomerScopeCache> NewCustomerScopeCache(long bound_seconds);
}  // namespace korvel::orders

namespace korvel {

struct AppDeps {
  std::shared_ptr<db::PgPool> pg;
  std::shared_ptr<db::ErpDb> erp;
  // How many PostgreSQL statements run at once (POSTGRES_ACTIVE_STATEMENTS),
  // shared by the application pool and the ERP stand-in's, which pass it
  // with every statement; null: no limit (tests, or the setting 0).
  std::shared_ptr<db::StatementGate> pg_gate;
  std::shared_ptr<mail::Mailer> mailer;  // set at start-up; null only in tests without mail
  // Password hashing off the request workers (null: on the caller's thread).
  std::shared_ptr<auth::PasswordLane> password_lane;
  // Failed-login limits (null: none).
  std::shared_ptr<auth::LoginThrottle> login_throttle;
  // Exchange rates for five minutes, shared by every request.
  std::shared_ptr<rates::CurrencyCache> rate_cache = std::make_shared<rates::CurrencyCache>();
  // Read once at start-up; the defaults in tests that set none.
  std::shared_ptr<const Settings> settings = std::make_shared<const Settings>();
  // Each user's market codes and standing (active, role, departments,
  // password flag), read by the route guard, and what the guard's
  // statement read per caller and route: kept for a second at most, dropped
  // by every administrator save of permissions, roles, departments or
  // assignments (authz/cache_invalidation.h) and by the database's
  // notifications (authz/cache_listener.h).
  std::shared_ptr<authz::PiyasaCache> piyasa_cache = authz::NewPiyasaCache();
  std::shared_ptr<authz::RouteDecisionCache> route_cache = authz::NewRouteDecisionCache();
  std::shared_ptr<authz::UserStandingCache> user_standings = authz::NewUserStandingCache();
  // The product groups the order lines show, read as a whole at most every
  // PRODUCT_GROUP_CACHE_SECONDS (catalog/product_groups.h); replaced at
  // start-up with the configured bound.
  std::shared_ptr<catalog::ProductGroupCache> product_groups =
      catalog::NewProductGroupCache(Settings{}.product_group_cache_seconds);
  // The customer list per market scope, read at most every
  // CUSTOMER_LIST_CACHE_SECONDS (finance/customer_list_cache.h); replaced at
  // start-up with the configured bound.
  std::shared_ptr<finance::CustomerListCache> customer_lists =
      finance::NewCustomerListCache(Settings{}.customer_list_cache_seconds);
  // Whether a customer lies in a caller's markets, as order reads ask it,
  // kept for the same bound (orders/customer_scope_cache.h).
  std::shared_ptr<orders::CustomerScopeCache> customer_scopes =
      orders::NewCustomerScopeCache(Settings{}.customer_list_cache_seconds);
  // The activity log's writer; set at start-up (tests: testing::deps()).
  std::shared_ptr<auditlog::ActivityWriter> activity;
  // Set when a stop has been asked for: /readyz answers 503 so that the load
  // balancer sends new requests elsewhere, while those still coming are served.
  std::shared_ptr<std::atomic<bool>> draining = std::make_shared<std::atomic<bool>>(false);
};

using RouteHandler = void (*)(const AppDeps& deps, http::Request& req, http::Response& res);

// Binds a plain handler to the dependencies it is given on every call.
// The route table puts it behind http::FailureGuard, which writes the
// http::ErrorReply a handler stops with.
inline http::Handler bind_handler(AppDeps deps, RouteHandler fn) {
  return [deps = std::move(deps), fn](http::Request& req, http::Response& res) { fn(deps, req, res); };
}

}  // namespace korvel
