import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// The model's list price and its lowest allowed price in the order's
// currency.
export async function getPrices(model: string, currency: string, signal?: AbortSignal) {
  const [list, min] = await Promise.all([
    api.GET('/api/orderpricelistb2b', { params: { query: { model, currency } }, signal }),
    api.GET('/api/min-price', { params: { query: { model, currency } }, signal }),
  ]);
  return { list: unwrap(list).price, min: unwrap(min).price };
}

export const getPricesQueryOptions = (model: string, currency: string) =>
  queryOptions({ queryKey: ['prices', model, currency] as const, queryFn: ({ signal }) => getPrices(model, currency, signal), staleTime: 5 * 60_000 });

export function usePrices(model: string, currency: string) {
  return useQuery({ ...getPricesQueryOptions(model, currency), enabled: model !== '' && currency !== '' });
}
