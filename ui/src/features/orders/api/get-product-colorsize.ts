import { queryOptions } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { sortSizes } from '../grid';

// The sizes of one colour (and second colour), in size order.
export async function getProductColorSizes(code: string, color: string, color2: string, signal?: AbortSignal): Promise<string[]> {
  const rows = unwrap(await api.GET('/api/product-colorsize', { params: { query: { code, color, color2 } }, signal })) ?? [];
  return sortSizes(rows.filter((r) => r.item_dim2_code === color2).map((r) => r.item_dim1_code));
}

export const getProductColorSizesQueryOptions = (code: string, color: string, color2: string) =>
  queryOptions({
    queryKey: ['products', 'sizes', code, color, color2] as const,
    queryFn: ({ signal }) => getProductColorSizes(code, color, color2, signal),
    staleTime: 5 * 60_000,
  });
