import { QueryClient, focusManager } from '@tanstack/react-query';
import { ApiError } from '@/lib/api/errors';

// A refusal (4xx) is an answer, not a hiccup: only failures of the
// service or the network are tried again, once.
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 30_000,
        refetchOnWindowFocus: false,
        retry: (count, error) => count < 1 && !(error instanceof ApiError && error.status >= 400 && error.status < 500),
      },
      mutations: { retry: false },
    },
  });
}

// "Back to the window" is a tab shown again and also the browser window
// focused again after another program (which changes no visibility); the
// queries that ask for it are read again on either.
export function watchWindowFocus(): void {
  focusManager.setEventListener((setFocused) => {
    if (typeof window === 'undefined') return undefined;
    const onVisibility = () => setFocused(document.visibilityState === 'visible');
    const onFocus = () => setFocused(true);
    const onBlur = () => setFocused(false);
    window.addEventListener('visibilitychange', onVisibility, false);
    window.addEventListener('focus', onFocus, false);
    window.addEventListener('blur', onBlur, false);
    return () => {
      window.removeEventListener('visibilitychange', onVisibility);
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('blur', onBlur);
    };
  });
}
