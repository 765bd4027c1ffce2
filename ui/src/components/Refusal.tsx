import { Anchor, Stack, Text, Title } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { paths } from '@/config/paths';

// A page the user may not open: the refusal, never a blank screen.
export function Refusal() {
  const { t } = useTranslation();
  return (
    <Stack gap="xs" maw={560} role="alert">
      <Title order={1} size="h3">
        {t('refusal.title')}
      </Title>
      <Text size="sm">{t('refusal.body')}</Text>
      <Anchor component={Link} to={paths.home.getHref()} size="sm">
        {t('common.backHome')}
      </Anchor>
    </Stack>
  );
}
