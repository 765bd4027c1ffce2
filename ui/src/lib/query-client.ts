import { QueryClient } from '@tanstack/react-query';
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
