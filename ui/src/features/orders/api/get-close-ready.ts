import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { orderKeys } from './get-orders';

// The open orders whose lines are all packed; the service answers them
// whole (no paging), a few thousand at most.
export async function getCloseReady(search: string, signal?: AbortSignal) {
  return unwrap(await api.GET('/api/orders/close-ready', { params: { query: search ? { search } : {} }, signal }));
}

export function useCloseReady(search: string) {
  return useQuery({
    queryKey: orderKeys.closeReady(search),
    queryFn: ({ signal }) => getCloseReady(search, signal),
    placeholderData: keepPreviousData,
  });
}
