import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type Customer = components['schemas']['CustomerList'];

// The active customers of the caller's markets (the service limits the
// list); the order entry picks from it and the finance customer list shows
// it, both searching on the page, so both read it under one key.
export async function getCustomers(signal?: AbortSignal): Promise<Customer[]> {
  return unwrap(await api.GET('/api/customer-list', { signal })) ?? [];
}

export const getCustomersQueryOptions = () =>
  queryOptions({ queryKey: ['customers', 'list'] as const, queryFn: ({ signal }) => getCustomers(signal), staleTime: 5 * 60_000 });

export function useCustomers() {
  return useQuery(getCustomersQueryOptions());
}
