import { Alert, Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { ApiError, errorMessageKey, type ErrorContext } from '@/lib/api/errors';

// Our own sentence for an error, and the service's text beneath it.
export function ErrorAlert({ error, context = 'default', title }: { error: unknown; context?: ErrorContext; title?: string }) {
  const { t } = useTranslation();
  const detail = error instanceof ApiError ? error.detail : '';
  const wait = error instanceof ApiError && error.status === 429 && error.retryAfterSeconds !== null ? error.retryAfterSeconds : null;
  return (
    <Alert
      color="red"
      variant="light"
      role="alert"
      styles={{ title: { color: 'var(--mantine-color-red-9)' } }}
      title={title ?? t(errorMessageKey(error, context))}
    >
      {title ? <Text size="sm">{t(errorMessageKey(error, context))}</Text> : null}
      {wait !== null ? <Text size="sm">{t('errors.retryAfter', { seconds: wait })}</Text> : null}
      {detail ? (
        <Text size="xs" c="gray.8" mt={4} data-testid="error-detail">
          {t('common.detail')}: {detail}
        </Text>
      ) : null}
    </Alert>
  );
}
