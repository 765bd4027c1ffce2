import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type LookupOption = components['schemas']['LookupOption'];
export type NebimUserOption = components['schemas']['NebimUserLookupOption'];

// The choices of the user form; they change rarely, so they are kept a while.
const keep = 5 * 60_000;

export const roleLookupOptions = () =>
  queryOptions({
    queryKey: ['lookups', 'roles'] as const,
    queryFn: async ({ signal }): Promise<LookupOption[]> => unwrap(await api.GET('/api/lookups/roles', { signal })) ?? [],
    staleTime: keep,
  });

export const departmentLookupOptions = () =>
  queryOptions({
    queryKey: ['lookups', 'departments'] as const,
    queryFn: async ({ signal }): Promise<LookupOption[]> => unwrap(await api.GET('/api/lookups/departments', { signal })) ?? [],
    staleTime: keep,
  });

export const marketLookupOptions = () =>
  queryOptions({
    queryKey: ['lookups', 'markets'] as const,
    queryFn: async ({ signal }): Promise<LookupOption[]> => unwrap(await api.GET('/api/lookups/piyasalar', { signal })) ?? [],
    staleTime: keep,
  });

export const nebimUserLookupOptions = () =>
  queryOptions({
    queryKey: ['lookups', 'nebim-users'] as const,
    queryFn: async ({ signal }): Promise<NebimUserOption[]> => unwrap(await api.GET('/api/lookups/nebim-users', { signal })) ?? [],
    staleTime: keep,
  });

export function useUserLookups() {
  return {
    roles: useQuery(roleLookupOptions()),
    departments: useQuery(departmentLookupOptions()),
    markets: useQuery(marketLookupOptions()),
    nebimUsers: useQuery(nebimUserLookupOptions()),
  };
}
