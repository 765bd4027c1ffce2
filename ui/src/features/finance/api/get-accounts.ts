import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type Account = components['schemas']['Account'];

// The accounts with book entries in the caller's markets (the service
// limits the list): the statement's account picker and a list of its own.
export async function getAccounts(signal?: AbortSignal): Promise<Account[]> {
  return unwrap(await api.GET('/api/accounts', { signal })) ?? [];
}

export const getAccountsQueryOptions = () =>
  queryOptions({ queryKey: ['finance', 'accounts'] as const, queryFn: ({ signal }) => getAccounts(signal), staleTime: 5 * 60_000 });

export function useAccounts() {
  return useQuery(getAccountsQueryOptions());
}
