import { Anchor, Stack, Text, Title } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { paths } from '@/config/paths';

export default function NotFoundRoute() {
  const { t } = useTranslation();
  return (
    <Stack gap="xs">
      <Title order={1} size="h3">
        {t('notFound.title')}
      </Title>
      <Text size="sm">{t('notFound.body')}</Text>
      <Anchor component={Link} to={paths.home.getHref()} size="sm">
        {t('common.backHome')}
      </Anchor>
    </Stack>
  );
}
