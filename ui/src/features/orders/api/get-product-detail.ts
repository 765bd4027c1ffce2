import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

export async function getProductDetail(code: string, signal?: AbortSignal) {
  return unwrap(await api.GET('/api/product-detail', { params: { query: { code } }, signal }));
}

export const getProductDetailQueryOptions = (code: string) =>
  queryOptions({ queryKey: ['products', 'detail', code] as const, queryFn: ({ signal }) => getProductDetail(code, signal), staleTime: 5 * 60_000 });

export function useProductDetail(code: string) {
  return useQuery({ ...getProductDetailQueryOptions(code), enabled: code !== '' });
}
