import { queryOptions, useQueries, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// The lira is the local currency: its rate is 1 and is not asked for.
export const LOCAL_CURRENCY = 'TRY';

export async function getTodayCurrency(code: string, signal?: AbortSignal) {
  return unwrap(await api.GET('/api/today-currency', { params: { query: { code } }, signal }));
}

export const getTodayCurrencyQueryOptions = (code: string) =>
  queryOptions({ queryKey: ['currency', 'today', code] as const, queryFn: ({ signal }) => getTodayCurrency(code, signal) });

export function useTodayCurrency(code: string) {
  return useQuery({ ...getTodayCurrencyQueryOptions(code), enabled: code !== '' && code !== LOCAL_CURRENCY });
}

// Today's rates of several currencies at once, each beside its code.
export function useTodayCurrencies(codes: readonly string[]) {
  const foreign = codes.filter((c) => c !== LOCAL_CURRENCY);
  const results = useQueries({ queries: foreign.map((code) => getTodayCurrencyQueryOptions(code)) });
  return foreign.map((code, i) => ({ code, rate: results[i]! }));
}
