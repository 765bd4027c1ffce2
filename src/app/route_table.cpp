/*
 * Holds the service's API as a constant array of rows and hands it out as a read-only view.
 * InitRoutes walks the rows once at start-up: it wraps each handler in its guards, records path,
 * method, module and action in the application database, then binds the handler to the router for
 * the row's method and OPTIONS. One row therefore decides both how a request is dispatched and
 * which permission is recorded for it. Rows are independent: two paths may share a handler, as
 * /api/min-price and /api/orderpricelistb2b do, and a path with two methods takes two rows, each
 * with its own action.
 */
#include "app/route_table.h"

#include "auditlog/activity_log_handler.h"
#include "authz/effective_permission_handlers.h"
#include "authz/permission_admin_handlers.h"
#include "authz/permission_lookup_handlers.h"
#include "authz/piyasa_sync_handler.h"
#include "authz/role_department_permission_handlers.h"
#include "catalog/order_inventory.h"
#include "catalog/order_price_list.h"
#include "catalog/product_handlers.h"
#include "orders/order_list_excel.h"
#include "orders/order_pdf_handler.h"
#include "finance/currency_handlers.h"
#include "finance/customer_list_handlers.h"
#include "finance/statement_handlers.h"
#include "mail/test_mail_handler.h"
#include "orders/order_handlers.h"
#include "orders/order_list_handlers.h"
#include "users/login_handler.h"
#include "users/logout_handler.h"
#include "users/password_handlers.h"
#include "users/refresh_handler.h"
#include "users/role_assignment_handlers.h"
#include "users/user_admin_handlers.h"
#include "users/user_lookup_handlers.h"

#include <array>

namespace korvel::app {
namespace {

// Names the seventh value of a row, is_public. Fields are filled by position, so a row that ends
// at its handler keeps the default false: /api/auth/login gets only the failure guard from
// InitRoutes, while /api/password/change also gets the bearer check and the route's permission
// guard. Leaving the value out of a new row thus closes the route instead of opening it. Public
// rows still need a module and action, because InitRoutes registers them like the others. The flag
// steers only this per-route chain; the GlobalAuthMiddleware that run_service puts around the
// router is not given it.
constexpr bool kPublic = true;

// Order matters: a path is matched against the rows in this order
// (for example /api/users/list before /api/users/{id}).
const std::array kRoutes = {
    RouteRow{"/api/auth/login", "POST", "auth", "login", "LoginHandler", users::LoginHandler, kPublic},
    RouteRow{"/api/auth/refresh", "POST", "auth", "refresh", "AuthRefreshHandler", users::AuthRefreshHandler, kPublic},
    // The refresh cookie is the credential; the access token may have run out.
    RouteRow{"/api/auth/logout", "POST", "auth", "logout", "LogoutHandler", users::LogoutHandler, kPublic},
    // The mailed reset link is the credential: no bearer token, no permission.
    RouteRow{"/api/password/reset", "POST", "auth", "reset", "ResetPasswordHandler", users::ResetPasswordHandler, kPublic},
    RouteRow{"/api/password/change", "POST", "system", "update", "FirstPasswordChangeHandler", users::FirstPasswordChangeHandler},
    RouteRow{"/api/activity-logs", "GET", "user", "view", "AdminActivityLogsHandler", auditlog::AdminActivityLogsHandler},
    RouteRow{"/api/test-mail", "POST", "user", "insert", "TestMailHandler", mail::TestMailHandler},
    RouteRow{"/api/roles/{id}/permissions", "GET", "user", "update", "GetRolePermissionMatrix", authz::GetRolePermissionMatrix},
    RouteRow{"/api/roles/{id}/permissions", "POST", "user", "update", "SaveRolePermissionMatrix", authz::SaveRolePermissionMatrix},
    RouteRow{"/api/users/{id}/permissions", "GET", "user", "update", "GetUserPermissionsHandler", authz::GetUserPermissionsHandler},
    RouteRow{"/api/users/{id}/permissions", "POST", "user", "update", "SaveUserPermissionsHandler", authz::SaveUserPermissionsHandler},
    RouteRow{"/api/users/{id}/permissions/effective", "GET", "user", "update", "GetUserEffectivePermissionsHandler", authz::GetUserEffectivePermissionsHandler},
    RouteRow{"/api/permissions/routes", "GET", "system", "view", "GetUserRoutePermissionsHandler", authz::GetUserRoutePermissionsHandler},
    RouteRow{"/api/permissions/effective", "GET", "system", "view", "GetMyEffectivePermissions", authz::GetMyEffectivePermissions},
    RouteRow{"/api/permissions/matrix", "GET", "system", "view", "GetMyPermissionMatrix", authz::GetMyPermissionMatrix},
    RouteRow{"/api/role-dept-permissions/list", "GET", "user", "update", "RoleDepartmentPermissionHandler.List", authz::RoleDepartmentPermissionHandler::List},
    RouteRow{"/api/roles/{roleId}/departments/{deptCode}/permissions", "GET", "user", "update", "RoleDepartmentPermissionHandler.Get", authz::RoleDepartmentPermissionHandler::Get},
    RouteRow{"/api/roles/{roleId}/departments/{deptCode}/permissions", "POST", "user", "update", "RoleDepartmentPermissionHandler.Save", authz::RoleDepartmentPermissionHandler::Save},
    RouteRow{"/api/users/list", "GET", "user", "view", "UserListRoute", users::UserListRoute},
    RouteRow{"/api/users", "POST", "user", "insert", "UserCreateRoute", users::UserCreateRoute},
    RouteRow{"/api/users/{id}", "GET", "user", "update", "UserDetailRoute", users::UserDetailRoute},
    RouteRow{"/api/users/{id}", "PUT", "user", "update", "UserDetailRoute", users::UserDetailRoute},
    RouteRow{"/api/users/{id}/admin-reset-password", "POST", "user", "update", "AdminResetPasswordHandler", users::AdminResetPasswordHandler},
    RouteRow{"/api/users/{id}/send-password-mail", "POST", "user", "update", "SendPasswordResetMailHandler", users::SendPasswordResetMailHandler},
    RouteRow{"/api/users/create", "POST", "user", "insert", "UserCreateRoute", users::UserCreateRoute},
    RouteRow{"/api/lookups/roles", "GET", "user", "view", "GetRoleLookupRoute", users::GetRoleLookupRoute},
    RouteRow{"/api/lookups/departments", "GET", "user", "view", "GetDepartmentLookupRoute", users::GetDepartmentLookupRoute},
    RouteRow{"/api/lookups/nebim-users", "GET", "user", "view", "GetNebimUserLookupRoute", users::GetNebimUserLookupRoute},
    RouteRow{"/api/lookups/piyasalar", "GET", "user", "view", "GetPiyasaLookupRoute", users::GetPiyasaLookupRoute},
    RouteRow{"/api/lookups/users-perm", "GET", "user", "view", "GetUsersForPermissionSelectRoute", authz::GetUsersForPermissionSelectRoute},
    RouteRow{"/api/lookups/roles-perm", "GET", "user", "view", "GetRolesForPermissionSelectRoute", authz::GetRolesForPermissionSelectRoute},
    RouteRow{"/api/lookups/departments-perm", "GET", "user", "view", "GetDepartmentsForPermissionSelectRoute", authz::GetDepartmentsForPermissionSelectRoute},
    RouteRow{"/api/lookups/modules", "GET", "user", "view", "GetModuleLookupRoute", authz::GetModuleLookupRoute},
    RouteRow{"/api/accounts", "GET", "customer", "view", "GetAccountsHandler", finance::GetAccountsHandler},
    RouteRow{"/api/customer-list", "GET", "customer", "view", "GetCustomerListHandler", finance::GetCustomerListHandler},
    RouteRow{"/api/today-currency", "GET", "finance", "view", "GetTodayCurrencyV3Handler", finance::GetTodayCurrencyV3Handler},
    RouteRow{"/api/export-pdf", "GET", "finance", "export", "ExportPDFHandler", finance::ExportPDFHandler},
    RouteRow{"/api/exportstamentheaderreport-pdf", "GET", "finance", "export", "ExportStatementHeaderReportPDFHandler", finance::ExportStatementHeaderReportPDFHandler},
    RouteRow{"/api/statements", "GET", "finance", "view", "GetStatementHeadersHandler", finance::GetStatementHeadersHandler},
    RouteRow{"/api/statements/{id}/details", "GET", "finance", "view", "GetStatementDetailsHandler", finance::GetStatementDetailsHandler},
    RouteRow{"/api/order/create", "POST", "order", "insert", "CreateOrderHandler", orders::CreateOrderHandler},
    RouteRow{"/api/order/update", "POST", "order", "update", "UpdateOrderHandler", orders::UpdateOrderHandler},
    RouteRow{"/api/order/get/{id}", "GET", "order", "view", "GetOrderByIDHandler", orders::GetOrderByIDHandler},
    RouteRow{"/api/orders/list", "GET", "order", "view", "OrderListRoute", orders::OrderListRoute},
    RouteRow{"/api/orders/close-ready", "GET", "order", "update", "OrderCloseReadyListRoute", orders::OrderCloseReadyListRoute},
    RouteRow{"/api/orders/bulk-close", "POST", "order", "update", "OrderBulkCloseRoute", orders::OrderBulkCloseRoute},
    RouteRow{"/api/orders/export", "GET", "order", "export", "OrderListExcelRoute", orders::OrderListExcelRoute},
    RouteRow{"/api/order/check/{id}", "GET", "order", "view", "OrderExistsHandler", orders::OrderExistsHandler},
    RouteRow{"/api/order/validate", "POST", "order", "insert", "ValidateOrderHandler", orders::ValidateOrderHandler},
    RouteRow{"/api/order/pdf/{id}", "GET", "order", "export", "OrderPDFHandler", orders::OrderPDFHandler},
    RouteRow{"/api/order-inventory", "GET", "order", "view", "GetOrderInventoryHandler", catalog::GetOrderInventoryHandler},
    RouteRow{"/api/orderpricelistb2b", "GET", "order", "view", "GetOrderPriceListB2BHandler", catalog::GetOrderPriceListB2BHandler},
    RouteRow{"/api/min-price", "GET", "order", "view", "GetOrderPriceListB2BHandler", catalog::GetOrderPriceListB2BHandler},
    RouteRow{"/api/products", "GET", "order", "view", "GetProductListHandler", catalog::GetProductListHandler},
    RouteRow{"/api/product-detail", "GET", "order", "view", "GetProductDetailHandler", catalog::GetProductDetailHandler},
    RouteRow{"/api/product-colors", "GET", "order", "view", "GetProductColorsHandler", catalog::GetProductColorsHandler},
    RouteRow{"/api/product-colorsize", "GET", "order", "view", "GetProductColorSizesHandler", catalog::GetProductColorSizesHandler},
    RouteRow{"/api/product-secondcolor", "GET", "order", "view", "GetProductSecondColorsHandler", catalog::GetProductSecondColorsHandler},
    RouteRow{"/api/roles", "GET", "user", "view", "GetRolesHandler", users::GetRolesHandler},
    RouteRow{"/api/departments", "GET", "user", "view", "GetDepartmentsHandler", users::GetDepartmentsHandler},
    RouteRow{"/api/piyasalar", "GET", "user", "view", "GetPiyasalarHandler", users::GetPiyasalarHandler},
    RouteRow{"/api/roles/{id}/departments", "GET", "user", "update", "GetRoleDepartmentsHandler", users::GetRoleDepartmentsHandler},
    RouteRow{"/api/roles/{id}/departments", "POST", "user", "update", "UpdateRoleDepartmentsHandler", users::UpdateRoleDepartmentsHandler},
    RouteRow{"/api/roles/{id}/piyasalar", "GET", "user", "update", "GetRolePiyasalarHandler", users::GetRolePiyasalarHandler},
    RouteRow{"/api/roles/{id}/piyasalar", "POST", "user", "update", "UpdateRolePiyasalarHandler", users::UpdateRolePiyasalarHandler},
    RouteRow{"/api/users/{id}/roles", "POST", "user", "update", "UpdateUserRolesHandler", users::UpdateUserRolesHandler},
    RouteRow{"/api/admin/users/{id}/piyasa-sync", "POST", "admin", "user.update", "AdminSyncUserPiyasaHandler", authz::AdminSyncUserPiyasaHandler},
};

}  // namespace

// Returns a view, not a copy: the array lives as long as the process and the texts in its rows are
// string literals, so the span and the string_views taken from it stay valid after the call. The
// elements are const, so callers can read the rows but not change them. The array's length is
// deduced from its initializer and carried into the span, so adding or removing a row needs no
// count changed anywhere; the deduction relies on each entry being written out as RouteRow{...}.
std::span<const RouteRow> route_table() { return kRoutes; }

}  // namespace korvel::app
