import { Alert, Text } from '@mantine/core';
import type { ReactNode } from 'react';

// A line the user should read before acting (a missing password, an action
// kept for administrators), calmer than an error.
export function Note({ children }: { children: ReactNode }) {
  return (
    <Alert color="yellow" variant="light" p={6} mb="xs" role="note">
      <Text size="xs" c="dark.8">
        {children}
      </Text>
    </Alert>
  );
}
