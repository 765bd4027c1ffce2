import { Alert, Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { ApiError, errorMessageKey, type ErrorContext } from '@/lib/api/errors';

interface ErrorAlertProps {
  error: unknown;
  context?: ErrorContext;
  // What failed, above the sentence.
  title?: string;
  // A sentence of the page's own in place of the one for the status, where
  // the page knows better what the refusal was about.
  message?: string;
}

// Our own sentence for an error, and the service's text beneath it.
export function ErrorAlert({ error, context = 'default', title, message }: ErrorAlertProps) {
  const { t } = useTranslation();
  const sentence = message ?? t(errorMessageKey(error, context));
  const detail = error instanceof ApiError ? error.detail : '';
  const wait = error instanceof ApiError && error.status === 429 && error.retryAfterSeconds !== null ? error.retryAfterSeconds : null;
  return (
    <Alert
      color="red"
      variant="light"
      role="alert"
      styles={{ title: { color: 'var(--mantine-color-red-9)' } }}
      title={title ?? sentence}
    >
      {title ? <Text size="sm">{sentence}</Text> : null}
      {wait !== null ? <Text size="sm">{t('errors.retryAfter', { seconds: wait })}</Text> : null}
      {detail ? (
        <Text size="xs" c="gray.8" mt={4} data-testid="error-detail">
          {t('common.detail')}: {detail}
        </Text>
      ) : null}
    </Alert>
  );
}
