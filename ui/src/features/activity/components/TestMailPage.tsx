import { useTranslation } from 'react-i18next';
import { Placeholder } from '@/components/Placeholder';

export function TestMailPage() {
  const { t } = useTranslation();
  return <Placeholder title={t('admin.testMail.title')} />;
}
