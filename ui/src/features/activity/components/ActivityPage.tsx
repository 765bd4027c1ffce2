import { useTranslation } from 'react-i18next';
import { Placeholder } from '@/components/Placeholder';

export function ActivityPage() {
  const { t } = useTranslation();
  return <Placeholder title={t('admin.activity.title')} />;
}
