import { queryOptions } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// The second colours of a colour (none for most colours).
export async function getProductSecondColors(code: string, color: string, signal?: AbortSignal): Promise<string[]> {
  const rows = unwrap(await api.GET('/api/product-secondcolor', { params: { query: { code, color } }, signal })) ?? [];
  return rows.map((r) => r.item_dim2_code);
}

export const getProductSecondColorsQueryOptions = (code: string, color: string) =>
  queryOptions({
    queryKey: ['products', 'second-colors', code, color] as const,
    queryFn: ({ signal }) => getProductSecondColors(code, color, signal),
    staleTime: 5 * 60_000,
  });
