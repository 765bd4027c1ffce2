import { Alert, Button, Group, Stack, Text, TextInput } from '@mantine/core';
import { useForm } from '@mantine/form';
import { useTranslation } from 'react-i18next';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { useSendTestMail, type TestMailBody } from '../api/send-test-mail';
import { formatTimestamp } from '../timestamps';

// The shape the mail service itself takes; what lies beyond it is the mail
// server's to refuse, and the page shows that refusal.
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

// One fixed mail to one address, sent at once: it reaches nobody who did
// not ask for it, so there is nothing to confirm.
export function TestMailPage() {
  const { t, i18n } = useTranslation();
  const send = useSendTestMail();
  useFirstRowMark('test-mail', true);
  const form = useForm<TestMailBody>({
    initialValues: { to: '' },
    validate: {
      to: (v) => (!v.trim() ? t('admin.testMail.toRequired') : EMAIL.test(v.trim()) ? null : t('admin.testMail.toInvalid')),
    },
  });
  const submit = form.onSubmit((values) => send.mutate({ to: values.to.trim() }));
  const sentAt = send.submittedAt ? formatTimestamp(new Date(send.submittedAt).toISOString(), i18n.language) : '';

  return (
    <>
      <PageHeader title={t('admin.testMail.title')} />
      <Stack gap="sm" maw={640}>
        <Text size="sm">{t('admin.testMail.intro')}</Text>
        <form onSubmit={submit} noValidate aria-label={t('admin.testMail.formLabel')}>
          <Group gap="xs" align="flex-start">
            <TextInput
              size="xs"
              w={360}
              type="email"
              autoComplete="email"
              label={t('admin.testMail.to')}
              required
              autoFocus
              {...form.getInputProps('to')}
            />
            <Button size="xs" type="submit" loading={send.isPending} mt={22}>
              {t('admin.testMail.send')}
            </Button>
          </Group>
        </form>
        {send.isSuccess ? (
          <Alert
            color="teal"
            variant="light"
            role="status"
            styles={{ title: { color: 'var(--mantine-color-dark-8)' } }}
            title={t('admin.testMail.sent', { to: send.variables.to, time: sentAt })}
          >
            <Text size="sm">{t('admin.testMail.sentNote')}</Text>
            <Text size="xs" c="gray.8" mt={4} data-testid="mail-answer">
              {t('common.detail')}: {send.data.message}
            </Text>
          </Alert>
        ) : null}
        {send.isError ? <ErrorAlert error={send.error} title={t('admin.testMail.failed')} /> : null}
      </Stack>
    </>
  );
}
