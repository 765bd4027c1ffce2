import { useParams } from 'react-router';
import { ActivityPage } from '@/features/activity/components/ActivityPage';
import { TestMailPage } from '@/features/activity/components/TestMailPage';
import { RolesPage } from '@/features/admin/components/RolesPage';
import { UserPage } from '@/features/admin/components/UserPage';
import { UsersPage } from '@/features/admin/components/UsersPage';
import { RequirePermission } from '../guards';
import { pagePermissions } from '../navigation';

export function UsersRoute() {
  return (
    <RequirePermission permission={pagePermissions.users}>
      <UsersPage />
    </RequirePermission>
  );
}

export function NewUserRoute() {
  return (
    <RequirePermission permission={pagePermissions.newUser}>
      <UserPage id={null} />
    </RequirePermission>
  );
}

export function UserRoute() {
  const { id = '' } = useParams();
  const userId = /^[1-9][0-9]*$/.test(id) ? Number(id) : 0;
  return (
    <RequirePermission permission={pagePermissions.user}>
      <UserPage key={userId} id={userId} />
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

export function TestMailRoute() {
  return (
    <RequirePermission permission={pagePermissions.testMail}>
      <TestMailPage />
    </RequirePermission>
  );
}
