import { keepPreviousData, useInfiniteQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type OrderRow = components['schemas']['OrderList'];

export const orderKeys = {
  all: ['orders'] as const,
  list: (search: string) => ['orders', 'list', { search }] as const,
  closeReady: (search: string) => ['orders', 'close-ready', { search }] as const,
};

// A page costs what its rows cost (the service reads them by a keyset on
// the list's own order), so the first rows show at once on a list of tens
// of thousands and the rest follow as the user scrolls.
export const ORDER_PAGE_SIZE = 100;

export interface OrderPage {
  rows: OrderRow[];
  // The cursor of the next page; null on the last one.
  next: string | null;
}

export async function getOrderPage(search: string, cursor: string | null, signal?: AbortSignal): Promise<OrderPage> {
  const query = { limit: ORDER_PAGE_SIZE, ...(search ? { search } : {}), ...(cursor ? { cursor } : {}) };
  const result = await api.GET('/api/orders/list', { params: { query }, signal });
  return { rows: unwrap(result), next: result.response.headers.get('X-Next-Cursor') };
}

// The pages of one search, in order; the rows of the last search stay on
// screen while the next one loads.
export function useOrders(search: string) {
  return useInfiniteQuery({
    queryKey: orderKeys.list(search),
    queryFn: ({ pageParam, signal }) => getOrderPage(search, pageParam, signal),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.next,
    placeholderData: keepPreviousData,
  });
}
