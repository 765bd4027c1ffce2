import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type Customer = components['schemas']['CustomerList'];

// The customers the caller may order for (the service limits the list to
// the caller's markets); searched on the page by code and name.
export async function getCustomers(signal?: AbortSignal): Promise<Customer[]> {
  return unwrap(await api.GET('/api/customer-list', { signal })) ?? [];
}

export const getCustomersQueryOptions = () =>
  queryOptions({ queryKey: ['customers', 'list'] as const, queryFn: ({ signal }) => getCustomers(signal), staleTime: 5 * 60_000 });

export function useCustomers() {
  return useQuery(getCustomersQueryOptions());
}
