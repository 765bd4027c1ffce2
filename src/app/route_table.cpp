#include "app/route_table.h"

#include "auditlog/activity_log_query.h"
#include "authz/piyasa_scope.h"
#include "finance/currency_rates.h"
#include "finance/customer_lists.h"
#include "orders/order_handlers.h"
#include "users/login_handler.h"
#include "users/refresh_handler.h"

#include <array>

namespace korvel::app {
namespace {

constexpr bool kPublic = true;

// Order matters: a path is matched against the rows in this order
// (for example /api/users/list before /api/users/{id}).
const std::array kRoutes = {
    RouteRow{"/api/auth/login", "POST", "auth", "login", "LoginHandler", users::LoginHandler, kPublic},
    RouteRow{"/api/auth/refresh", "POST", "auth", "refresh", "AuthRefreshHandler", users::AuthRefreshHandler, kPublic},
    RouteRow{"/api/password/change", "POST", "system", "update", "FirstPasswordChangeHandler", nullptr},
    RouteRow{"/api/activity-logs", "GET", "user", "view", "AdminActivityLogsHandler", auditlog::AdminActivityLogsHandler},
    RouteRow{"/api/test-mail", "POST", "user", "insert", "TestMailHandler", nullptr},
    RouteRow{"/api/roles/{id}/permissions", "GET", "user", "update", "GetRolePermissionMatrix", nullptr},
    RouteRow{"/api/roles/{id}/permissions", "POST", "user", "update", "SaveRolePermissionMatrix", nullptr},
    RouteRow{"/api/users/{id}/permissions", "GET", "user", "update", "GetUserPermissionsHandler", nullptr},
    RouteRow{"/api/users/{id}/permissions", "POST", "user", "update", "SaveUserPermissionsHandler", nullptr},
    RouteRow{"/api/permissions/routes", "GET", "system", "view", "GetUserRoutePermissionsHandler", nullptr},
    RouteRow{"/api/permissions/effective", "GET", "system", "view", "GetMyEffectivePermissions", nullptr},
    RouteRow{"/api/permissions/matrix", "GET", "system", "view", "GetMyPermissionMatrix", nullptr},
    RouteRow{"/api/role-dept-permissions/list", "GET", "user", "update", "RoleDepartmentPermissionHandler.List", nullptr},
    RouteRow{"/api/roles/{roleId}/departments/{deptCode}/permissions", "GET", "user", "update", "RoleDepartmentPermissionHandler.Get", nullptr},
    RouteRow{"/api/roles/{roleId}/departments/{deptCode}/permissions", "POST", "user", "update", "RoleDepartmentPermissionHandler.Save", nullptr},
    RouteRow{"/api/users/list", "GET", "user", "view", "UserListRoute", nullptr},
    RouteRow{"/api/users", "POST", "user", "insert", "UserCreateRoute", nullptr},
    RouteRow{"/api/users/{id}", "GET", "user", "update", "UserDetailRoute", nullptr},
    RouteRow{"/api/users/{id}", "PUT", "user", "update", "UserDetailRoute", nullptr},
    RouteRow{"/api/users/{id}/admin-reset-password", "POST", "user", "update", "AdminResetPasswordHandler", nullptr},
    RouteRow{"/api/users/{id}/send-password-mail", "POST", "user", "update", "SendPasswordResetMailHandler", nullptr},
    RouteRow{"/api/users/create", "POST", "user", "insert", "UserCreateRoute", nullptr},
    RouteRow{"/api/lookups/roles", "GET", "user", "view", "GetRoleLookupRoute", nullptr},
    RouteRow{"/api/lookups/departments", "GET", "user", "view", "GetDepartmentLookupRoute", nullptr},
    RouteRow{"/api/lookups/nebim-users", "GET", "user", "view", "GetNebimUserLookupRoute", nullptr},
    RouteRow{"/api/lookups/piyasalar", "GET", "user", "view", "GetPiyasaLookupRoute", nullptr},
    RouteRow{"/api/lookups/users-perm", "GET", "user", "view", "GetUsersForPermissionSelectRoute", nullptr},
    RouteRow{"/api/lookups/roles-perm", "GET", "user", "view", "GetRolesForPermissionSelectRoute", nullptr},
    RouteRow{"/api/lookups/departments-perm", "GET", "user", "view", "GetDepartmentsForPermissionSelectRoute", nullptr},
    RouteRow{"/api/lookups/modules", "GET", "user", "view", "GetModuleLookupRoute", nullptr},
    RouteRow{"/api/accounts", "GET", "customer", "view", "GetAccountsHandler", finance::GetAccountsHandler},
    RouteRow{"/api/customer-list", "GET", "customer", "view", "GetCustomerListHandler", finance::GetCustomerListHandler},
    RouteRow{"/api/today-currency", "GET", "finance", "view", "GetTodayCurrencyV3Handler", finance::GetTodayCurrencyV3Handler},
    RouteRow{"/api/export-pdf", "GET", "finance", "export", "ExportPDFHandler", nullptr},
    RouteRow{"/api/exportstamentheaderreport-pdf", "GET", "finance", "export", "ExportStatementHeaderReportPDFHandler", nullptr},
    RouteRow{"/api/statements", "GET", "finance", "view", "GetStatementHeadersHandler", nullptr},
    RouteRow{"/api/statements/{id}/details", "GET", "finance", "view", "GetStatementDetailsHandler", nullptr},
    RouteRow{"/api/order/create", "POST", "order", "insert", "CreateOrderHandler", orders::CreateOrderHandler},
    RouteRow{"/api/order/update", "POST", "order", "update", "UpdateOrderHandler", orders::UpdateOrderHandler},
    RouteRow{"/api/order/get/{id}", "GET", "order", "view", "GetOrderByIDHandler", orders::GetOrderByIDHandler},
    RouteRow{"/api/orders/list", "GET", "order", "view", "OrderListRoute", nullptr},
    RouteRow{"/api/orders/close-ready", "GET", "order", "update", "OrderCloseReadyListRoute", nullptr},
    RouteRow{"/api/orders/bulk-close", "POST", "order", "update", "OrderBulkCloseRoute", nullptr},
    RouteRow{"/api/orders/export", "GET", "order", "export", "OrderListExcelRoute", nullptr},
    RouteRow{"/api/order/check/{id}", "GET", "order", "view", "OrderExistsHandler", orders::OrderExistsHandler},
    RouteRow{"/api/order/validate", "POST", "order", "insert", "ValidateOrderHandler", orders::ValidateOrderHandler},
    RouteRow{"/api/order/pdf/{id}", "GET", "order", "export", "OrderPDFHandler", nullptr},
    RouteRow{"/api/order-inventory", "GET", "order", "view", "GetOrderInventoryHandler", nullptr},
    RouteRow{"/api/orderpricelistb2b", "GET", "order", "view", "GetOrderPriceListB2BHandler", nullptr},
    RouteRow{"/api/min-price", "GET", "order", "view", "GetOrderPriceListB2BHandler", nullptr},
    RouteRow{"/api/products", "GET", "order", "view", "GetProductListHandler", nullptr},
    RouteRow{"/api/product-detail", "GET", "order", "view", "GetProductDetailHandler", nullptr},
    RouteRow{"/api/product-colors", "GET", "order", "view", "GetProductColorsHandler", nullptr},
    RouteRow{"/api/product-colorsize", "GET", "order", "view", "GetProductColorSizesHandler", nullptr},
    RouteRow{"/api/product-secondcolor", "GET", "order", "view", "GetProductSecondColorsHandler", nullptr},
    RouteRow{"/api/roles", "GET", "user", "view", "GetRolesHandler", nullptr},
    RouteRow{"/api/departments", "GET", "user", "view", "GetDepartmentsHandler", nullptr},
    RouteRow{"/api/piyasalar", "GET", "user", "view", "GetPiyasalarHandler", nullptr},
    RouteRow{"/api/roles/{id}/departments", "POST", "user", "update", "UpdateRoleDepartmentsHandler", nullptr},
    RouteRow{"/api/roles/{id}/piyasalar", "POST", "user", "update", "UpdateRolePiyasalarHandler", nullptr},
    RouteRow{"/api/users/{id}/roles", "POST", "user", "update", "UpdateUserRolesHandler", nullptr},
    RouteRow{"/api/admin/users/{id}/piyasa-sync", "POST", "admin", "user.update", "AdminSyncUserPiyasaHandler", authz::AdminSyncUserPiyasaHandler},
};

}  // namespace

std::span<const RouteRow> route_table() { return kRoutes; }

}  // namespace korvel::app
