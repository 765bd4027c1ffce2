import { createBrowserRouter } from 'react-router';
import { RouteError } from '@/components/RouteError';
import { paths } from '@/config/paths';
import { RequireSession } from './guards';
import { AppLayout } from './layout/AppLayout';
import { FirstChangeRoute, LoginRoute, ResetPasswordRoute } from './routes/auth';

// The sign-in pages load with the first script; the application's areas
// are fetched when first opened.
export function createRouter() {
  return createBrowserRouter([
    { path: paths.auth.login.path, element: <LoginRoute />, errorElement: <RouteError /> },
    { path: paths.auth.firstChange.path, element: <FirstChangeRoute />, errorElement: <RouteError /> },
    { path: paths.auth.reset.path, element: <ResetPasswordRoute />, errorElement: <RouteError /> },
    {
      element: <RequireSession />,
      errorElement: <RouteError />,
      children: [
        {
          element: <AppLayout />,
          errorElement: <RouteError />,
          children: [
            { index: true, lazy: () => import('./routes/home').then((m) => ({ Component: m.default })) },
            { path: paths.orders.list.path, lazy: () => import('./routes/orders').then((m) => ({ Component: m.OrdersListRoute })) },
            { path: paths.orders.closeReady.path, lazy: () => import('./routes/orders').then((m) => ({ Component: m.CloseReadyRoute })) },
            { path: paths.orders.create.path, lazy: () => import('./routes/orders').then((m) => ({ Component: m.NewOrderRoute })) },
            { path: paths.orders.edit.path, lazy: () => import('./routes/orders').then((m) => ({ Component: m.EditOrderRoute })) },
            { path: paths.finance.customers.path, lazy: () => import('./routes/finance').then((m) => ({ Component: m.CustomersRoute })) },
            { path: paths.finance.statements.path, lazy: () => import('./routes/finance').then((m) => ({ Component: m.StatementsRoute })) },
            { path: paths.admin.users.path, lazy: () => import('./routes/admin').then((m) => ({ Component: m.UsersRoute })) },
            { path: paths.admin.newUser.path, lazy: () => import('./routes/admin').then((m) => ({ Component: m.NewUserRoute })) },
            { path: paths.admin.user.path, lazy: () => import('./routes/admin').then((m) => ({ Component: m.UserRoute })) },
            { path: paths.admin.testMail.path, lazy: () => import('./routes/admin').then((m) => ({ Component: m.TestMailRoute })) },
            { path: paths.admin.activity.path, lazy: () => import('./routes/admin').then((m) => ({ Component: m.ActivityRoute })) },
            { path: paths.admin.roles.path, lazy: () => import('./routes/admin').then((m) => ({ Component: m.RolesRoute })) },
            { path: '*', lazy: () => import('./routes/not-found').then((m) => ({ Component: m.default })) },
          ],
        },
      ],
    },
  ]);
}
