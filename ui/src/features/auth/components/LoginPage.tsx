import { Button, PasswordInput, Stack, Text, TextInput } from '@mantine/core';
import { useForm } from '@mantine/form';
import { useTranslation } from 'react-i18next';
import { useNavigate, useSearchParams } from 'react-router';
import { AuthLayout } from '@/components/AuthLayout';
import { ErrorAlert } from '@/components/ErrorAlert';
import { paths, safeRedirect } from '@/config/paths';
import { session } from '@/lib/api/client';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { useLogin, type LoginBody } from '../api/login';

export function LoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const redirectTo = params.get('redirectTo');
  const login = useLogin();
  useFirstRowMark('login', true);
  // Why the session could not be renewed, when it was not simply over (the
  // service unreachable or busy): said before the user tries again.
  const renewal = session.lastRefreshError;
  const renewalTrouble = renewal && renewal.status !== 401 && renewal.status !== 403 ? renewal : null;
  const form = useForm<Required<LoginBody>>({
    initialValues: { username: '', password: '' },
    validate: {
      username: (v) => (v.trim() ? null : t('login.usernameRequired')),
      password: (v) => (v ? null : t('login.passwordRequired')),
    },
  });

  const submit = form.onSubmit((values) =>
    login.mutate(
      { username: values.username.trim(), password: values.password },
      {
        onSuccess: (answer) => {
          const target = safeRedirect(redirectTo);
          navigate(answer.user.force_password_change ? paths.auth.firstChange.getHref(target) : target, { replace: true });
        },
      },
    ),
  );

  return (
    <AuthLayout title={t('login.title')}>
      {redirectTo ? (
        <Text size="sm" c="gray.8">
          {t('login.sessionEnded')}
        </Text>
      ) : null}
      {login.isError ? <ErrorAlert error={login.error} context="login" /> : null}
      {!login.isError && !login.isSuccess && renewalTrouble ? <ErrorAlert error={renewalTrouble} /> : null}
      <form onSubmit={submit} noValidate>
        <Stack gap="sm">
          <TextInput label={t('login.username')} autoComplete="username" autoFocus required {...form.getInputProps('username')} />
          <PasswordInput label={t('login.password')} autoComplete="current-password" required {...form.getInputProps('password')} />
          <Button type="submit" loading={login.isPending} fullWidth>
            {t('login.submit')}
          </Button>
        </Stack>
      </form>
    </AuthLayout>
  );
}
