import { Button, PasswordInput, Stack, Text } from '@mantine/core';
import { useForm } from '@mantine/form';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { AuthLayout } from '@/components/AuthLayout';
import { ErrorAlert } from '@/components/ErrorAlert';
import { notifySuccess } from '@/components/notify';
import { safeRedirect } from '@/config/paths';
import { useChangePassword } from '../api/change-password';
import { meetsPasswordRules } from '../password-rules';
import { PasswordRulesList } from './PasswordRulesList';

// The change a user with a temporary password makes before anything else.
export function FirstChangePage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const change = useChangePassword();
  const form = useForm({
    initialValues: { current_password: '', new_password: '', confirm: '' },
    validate: {
      current_password: (v) => (v ? null : t('firstChange.currentRequired')),
      new_password: (v) => (meetsPasswordRules(v) ? null : t('rules.notMet')),
      confirm: (v, values) => (v === values.new_password ? null : t('firstChange.mismatch')),
    },
  });
  const submit = form.onSubmit(({ current_password, new_password }) =>
    change.mutate(
      { current_password, new_password },
      {
        onSuccess: () => {
          notifySuccess(t, t('firstChange.done'));
          navigate(safeRedirect(params.get('redirectTo')), { replace: true });
        },
      },
    ),
  );

  return (
    <AuthLayout title={t('firstChange.title')}>
      <Text size="sm">{t('firstChange.intro')}</Text>
      {change.isError ? <ErrorAlert error={change.error} context="password" /> : null}
      <form onSubmit={submit} noValidate>
        <Stack gap="sm">
          <PasswordInput label={t('firstChange.current')} autoComplete="current-password" autoFocus required {...form.getInputProps('current_password')} />
          <PasswordInput
            label={t('firstChange.next')}
            autoComplete="new-password"
            required
            aria-describedby="password-rules"
            {...form.getInputProps('new_password')}
          />
          <PasswordRulesList id="password-rules" password={form.values.new_password} />
          <PasswordInput label={t('firstChange.confirm')} autoComplete="new-password" required {...form.getInputProps('confirm')} />
          <Button type="submit" loading={change.isPending} fullWidth>
            {t('firstChange.submit')}
          </Button>
        </Stack>
      </form>
    </AuthLayout>
  );
}
