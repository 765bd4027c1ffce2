import { Text } from '@mantine/core';
import { useTranslation } from 'react-i18next';
import { isActivityCategory, isActivityType } from '../filters';

// The names of the categories and types the system writes; a code this page
// does not know is shown as it is stored.
export function useActivityLabels() {
  const { t } = useTranslation();
  return {
    category: (code: string) => (isActivityCategory(code) ? t(`admin.activity.categories.${code}`) : code),
    type: (code: string) => (isActivityType(code) ? t(`admin.activity.types.${code}`) : code),
  };
}

// Said in words, a failure in red and bold so that it stands out in a
// column of successes.
export function Outcome({ success }: { success: boolean }) {
  const { t } = useTranslation();
  return (
    <Text span size="xs" fw={success ? 400 : 700} c={success ? 'teal.9' : 'red.9'}>
      {success ? t('admin.activity.succeeded') : t('admin.activity.failed')}
    </Text>
  );
}
