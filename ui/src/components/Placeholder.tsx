import { Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { PageHeader } from './PageHeader';

// An area whose screens come later: its title, and a line saying so.
export function Placeholder({ title }: { title: string }) {
  const { t } = useTranslation();
  return (
    <>
      <PageHeader title={title} />
      <Text size="sm" c="gray.7">
        {t('placeholder.body')}
      </Text>
    </>
  );
}
