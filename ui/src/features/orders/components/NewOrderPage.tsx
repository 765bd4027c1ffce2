import { useTranslation } from 'react-i18next';
import { Placeholder } from '@/components/Placeholder';

// Order entry: the grid and its checks come with the order desk.
export function NewOrderPage() {
  const { t } = useTranslation();
  return <Placeholder title={t('newOrder.title')} />;
}
