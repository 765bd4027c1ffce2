import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { orderKeys } from './get-orders';

export async function getOrder(id: string, signal?: AbortSignal) {
  return unwrap(await api.GET('/api/order/get/{id}', { params: { path: { id } }, signal }));
}

export type StoredOrder = Awaited<ReturnType<typeof getOrder>>;

export const getOrderQueryOptions = (id: string) =>
  queryOptions({ queryKey: [...orderKeys.all, 'one', id] as const, queryFn: ({ signal }) => getOrder(id, signal), staleTime: 0 });

export function useOrder(id: string) {
  return useQuery(getOrderQueryOptions(id));
}
