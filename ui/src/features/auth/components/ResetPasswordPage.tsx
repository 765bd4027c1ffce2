import { Alert, Anchor, Button, PasswordInput, Stack, Text } from '@mantine/core';
import { useForm } from '@mantine/form';
import { useTranslation } from 'react-i18next';
import { Link, useParams } from 'react-router';
import { AuthLayout } from '@/components/AuthLayout';
import { ErrorAlert } from '@/components/ErrorAlert';
import { paths } from '@/config/paths';
import { ApiError } from '@/lib/api/errors';
import { useResetPassword } from '../api/reset-password';
import { meetsPasswordRules } from '../password-rules';
import { PasswordRulesList } from './PasswordRulesList';

// The page of a mailed reset link: /password-reset/<token>.
export function ResetPasswordPage() {
  const { t } = useTranslation();
  const { token = '' } = useParams();
  const reset = useResetPassword();
  const form = useForm({
    initialValues: { password: '', confirm: '' },
    validate: {
      password: (v) => (meetsPasswordRules(v) ? null : t('rules.notMet')),
      confirm: (v, values) => (v === values.password ? null : t('firstChange.mismatch')),
    },
  });
  const submit = form.onSubmit(({ password }) => reset.mutate({ token, password }));
  const deadLink = reset.error instanceof ApiError && reset.error.status === 400;

  return (
    <AuthLayout title={t('reset.title')}>
      {reset.isSuccess ? (
        <Stack gap="sm">
          <Alert color="teal" variant="light" role="status">
            {t('reset.done')}
          </Alert>
          <Anchor component={Link} to={paths.auth.login.getHref()} size="sm">
            {t('reset.toLogin')}
          </Anchor>
        </Stack>
      ) : (
        <>
          <Text size="sm">{t('reset.intro')}</Text>
          {reset.isError ? (
            <ErrorAlert error={reset.error} context="password" title={deadLink ? t('reset.invalidLink') : undefined} />
          ) : null}
          <form onSubmit={submit} noValidate>
            <Stack gap="sm">
              <PasswordInput
                label={t('firstChange.next')}
                autoComplete="new-password"
                autoFocus
                required
                aria-describedby="password-rules"
                {...form.getInputProps('password')}
              />
              <PasswordRulesList id="password-rules" password={form.values.password} />
              <PasswordInput label={t('firstChange.confirm')} autoComplete="new-password" required {...form.getInputProps('confirm')} />
              <Button type="submit" loading={reset.isPending} fullWidth>
                {t('reset.submit')}
              </Button>
            </Stack>
          </form>
        </>
      )}
    </AuthLayout>
  );
}
