import { Button, Stack, Title } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { useRouteError } from 'react-router';
import { ErrorAlert } from './ErrorAlert';

// The error view of a whole page (the router's error element).
export function RouteError() {
  const error = useRouteError();
  const { t } = useTranslation();
  return (
    <Stack gap="sm" maw={640} p="md">
      <Title order={1} size="h3">
        {t('errors.pageTitle')}
      </Title>
      <ErrorAlert error={error} />
      <Button variant="default" size="xs" w="fit-content" onClick={() => window.location.reload()}>
        {t('common.retry')}
      </Button>
    </Stack>
  );
}
