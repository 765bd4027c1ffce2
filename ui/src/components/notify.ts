import { notifications } from '@mantine/notifications';
import type { TFunction } from 'i18next';
import { ApiError, errorMessageKey, type ErrorContext } from '@/lib/api/errors';

// One notification for a failed action: what failed, our sentence for the
// error, and the service's text after it.
export function notifyError(t: TFunction, title: string, error: unknown, context: ErrorContext = 'default'): void {
  const detail = error instanceof ApiError && error.detail ? ` — ${t('common.detail')}: ${error.detail}` : '';
  notifications.show({
    color: 'red',
    title,
    message: `${t(errorMessageKey(error, context))}${detail}`,
    closeButtonProps: { 'aria-label': t('common.close') },
  });
}

export function notifySuccess(t: TFunction, message: string): void {
  notifications.show({ color: 'teal', message, closeButtonProps: { 'aria-label': t('common.close') } });
}
