import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// Every role with its code, which is what the log is filtered by.
export const roleChoicesQueryOptions = () =>
  queryOptions({
    queryKey: ['activity', 'role-choices'] as const,
    queryFn: async ({ signal }) => unwrap(await api.GET('/api/roles', { signal })) ?? [],
    staleTime: 5 * 60_000,
  });

export function useRoleChoices() {
  return useQuery(roleChoicesQueryOptions());
}
