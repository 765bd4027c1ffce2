import { ActivityPage, RolesPage, UsersPage } from '@/features/admin/components/AdminPages';
import { RequirePermission } from '../guards';
import { pagePermissions } from '../navigation';

export function UsersRoute() {
  return (
    <RequirePermission permission={pagePermissions.users}>
      <UsersPage />
    </RequirePermission>
  );
}

export function ActivityRoute() {
  return (
    <RequirePermission permission={pagePermissions.activity}>
      <ActivityPage />
    </RequirePermission>
  );
}

export function RolesRoute() {
  return (
    <RequirePermission permission={pagePermissions.roles}>
      <RolesPage />
    </RequirePermission>
  );
}
