import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// The available pieces per size of one colour and second colour.
export async function getOrderInventory(code: string, color: string, color2: string, signal?: AbortSignal): Promise<Record<string, number>> {
  const rows = unwrap(await api.GET('/api/order-inventory', { params: { query: { code, color, color2 } }, signal })) ?? [];
  const stock: Record<string, number> = {};
  for (const r of rows) if (r.Yaka === color2) stock[r.Beden] = (stock[r.Beden] ?? 0) + r.KullanilabilirAdet;
  return stock;
}

export const getOrderInventoryQueryOptions = (code: string, color: string, color2: string) =>
  queryOptions({
    queryKey: ['inventory', code, color, color2] as const,
    queryFn: ({ signal }) => getOrderInventory(code, color, color2, signal),
  });

export function useOrderInventory(code: string, color: string, color2: string) {
  return useQuery(getOrderInventoryQueryOptions(code, color, color2));
}
