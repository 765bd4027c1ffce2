import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

export async function getProducts(signal?: AbortSignal): Promise<string[]> {
  return (unwrap(await api.GET('/api/products', { signal })) ?? []).map((p) => p.ProductCode);
}

export const getProductsQueryOptions = () =>
  queryOptions({ queryKey: ['products', 'list'] as const, queryFn: ({ signal }) => getProducts(signal), staleTime: 5 * 60_000 });

export function useProducts() {
  return useQuery(getProductsQueryOptions());
}
