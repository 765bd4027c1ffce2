import { Box, Center, Group, Paper, Stack, Text, Title } from '@mantine/core';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { LanguageSwitch } from './LanguageSwitch';
import { usePageTitle } from './PageHeader';

// The frame of the pages before the application: sign-in, password pages.
export function AuthLayout({ title, children }: { title: string; children: ReactNode }) {
  const { t } = useTranslation();
  usePageTitle(title);
  return (
    <Center mih="100vh" bg="gray.0" p="md">
      <Box w={400} maw="100%" component="main">
        <Group justify="space-between" mb="sm">
          <Text fw={700} size="lg" c="blue.9">
            {t('app.name')}{' '}
            <Text span c="gray.7" fw={400} size="sm">
              {t('app.tagline')}
            </Text>
          </Text>
          <LanguageSwitch />
        </Group>
        <Paper withBorder p="lg" radius="sm">
          <Stack gap="sm">
            <Title order={1} size="h3">
              {title}
            </Title>
            {children}
          </Stack>
        </Paper>
      </Box>
    </Center>
  );
}
