import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type ProductColor = components['schemas']['ProductColor'];

// The colours of a model; a model without colours has none (its one row
// is the colourless variant).
export async function getProductColors(code: string, signal?: AbortSignal): Promise<ProductColor[]> {
  return unwrap(await api.GET('/api/product-colors', { params: { query: { code } }, signal })) ?? [];
}

export const getProductColorsQueryOptions = (code: string) =>
  queryOptions({ queryKey: ['products', 'colors', code] as const, queryFn: ({ signal }) => getProductColors(code, signal), staleTime: 5 * 60_000 });

export function useProductColors(code: string) {
  return useQuery({ ...getProductColorsQueryOptions(code), enabled: code !== '' });
}
