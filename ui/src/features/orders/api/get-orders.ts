import { keepPreviousData, queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type OrderRow = components['schemas']['OrderList'];

export const orderKeys = {
  all: ['orders'] as const,
  list: (search: string) => ['orders', 'list', { search }] as const,
};

export async function getOrders(search: string, signal?: AbortSignal) {
  return unwrap(await api.GET('/api/orders/list', { params: { query: search ? { search } : {} }, signal }));
}

export const getOrdersQueryOptions = (search: string) =>
  queryOptions({
    queryKey: orderKeys.list(search),
    queryFn: ({ signal }) => getOrders(search, signal),
  });

// The rows of the last search stay on screen while the next one loads.
export function useOrders(search: string) {
  return useQuery({ ...getOrdersQueryOptions(search), placeholderData: keepPreviousData });
}
