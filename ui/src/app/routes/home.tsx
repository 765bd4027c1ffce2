import { Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { useClaims } from '@/lib/auth/use-session';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';

export default function HomeRoute() {
  const { t } = useTranslation();
  const claims = useClaims();
  useFirstRowMark('home', true);
  return (
    <>
      <PageHeader title={t('home.title', { name: claims?.username ?? '' })} />
      <Text size="sm">{t('home.body')}</Text>
    </>
  );
}
