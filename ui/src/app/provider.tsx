import { MantineProvider, createTheme, type CSSVariablesResolver } from '@mantine/core';
import { Notifications } from '@mantine/notifications';
import { QueryClientProvider } from '@tanstack/react-query';
import { useEffect, useState, type ReactNode } from 'react';
import { PageLoader } from '@/components/PageLoader';
import { session } from '@/lib/api/client';
import { EFFECTIVE_PERMISSIONS_PATH, permissionKeys } from '@/lib/auth/permissions';
import { createQueryClient, watchWindowFocus } from '@/lib/query-client';
import type { createRouter } from './router';

// Dense and calm: small controls, one accent colour, dark enough text for
// contrast on every background.
const theme = createTheme({
  primaryColor: 'blue',
  primaryShade: 8,
  defaultRadius: 'sm',
  fontSizes: { xs: '12px', sm: '13px', md: '14px' },
  components: {
    Button: { defaultProps: { size: 'sm' } },
    TextInput: { defaultProps: { size: 'sm' } },
    PasswordInput: { defaultProps: { size: 'sm' } },
    // Every table of the application is a dense business table.
    Table: { defaultProps: { fz: 'xs', withTableBorder: true, verticalSpacing: 3, horizontalSpacing: 'xs' } },
    NavLink: { styles: { root: { paddingBlock: 4 } } },
    Notification: { styles: { description: { color: 'var(--mantine-color-gray-8)' } } },
  },
});

// Mantine's dimmed grey is too light for small text on white…
const cssVariables: CSSVariablesResolver = () => ({
  variables: {},
  // …and its error red too light for a field's message.
  light: { '--mantine-color-dimmed': 'var(--mantine-color-gray-7)', '--mantine-color-error': 'var(--mantine-color-red-9)' },
  dark: {},
});

export const queryClient = createQueryClient();
watchWindowFocus();

export function wireSession(router: ReturnType<typeof createRouter>) {
  session.configure({
    navigate: (href) => void router.navigate(href, { replace: true }),
    currentLocation: () => router.state.location.pathname + router.state.location.search,
    // A refusal may mean the grants changed: read them again (unless the
    // refused call was that reading itself).
    onForbidden: (request) => {
      if (new URL(request.url, window.location.origin).pathname !== EFFECTIVE_PERMISSIONS_PATH)
        void queryClient.invalidateQueries({ queryKey: permissionKeys.all });
    },
    onSignedOut: () => queryClient.clear(),
  });
}

// On a page load the access token is gone (it lives in memory only): the
// refresh cookie renews it once before the first page shows.
function SessionBootstrap({ children }: { children: ReactNode }) {
  const [ready, setReady] = useState(session.getToken() !== null);
  useEffect(() => {
    if (ready) return;
    let live = true;
    void session.refresh(null).finally(() => live && setReady(true));
    return () => {
      live = false;
    };
  }, [ready]);
  return ready ? <>{children}</> : <PageLoader />;
}

export function AppProvider({ children }: { children: ReactNode }) {
  return (
    <MantineProvider theme={theme} cssVariablesResolver={cssVariables}>
      <Notifications position="bottom-right" />
      <QueryClientProvider client={queryClient}>
        <SessionBootstrap>{children}</SessionBootstrap>
      </QueryClientProvider>
    </MantineProvider>
  );
}
