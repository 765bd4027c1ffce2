import { useTranslation } from 'react-i18next';
import { Placeholder } from '@/components/Placeholder';

// The administration screens come later; their pages and menu entries are
// in place so that permissions decide who sees them.
export function UsersPage() {
  const { t } = useTranslation();
  return <Placeholder title={t('admin.users.title')} />;
}

export function ActivityPage() {
  const { t } = useTranslation();
  return <Placeholder title={t('admin.activity.title')} />;
}

export function RolesPage() {
  const { t } = useTranslation();
  return <Placeholder title={t('admin.roles.title')} />;
}
