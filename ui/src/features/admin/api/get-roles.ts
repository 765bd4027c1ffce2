import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

// The roles, departments and markets as the administration lists them.
export const rolesQueryOptions = () =>
  queryOptions({ queryKey: ['roles', 'list'] as const, queryFn: async ({ signal }) => unwrap(await api.GET('/api/roles', { signal })) ?? [] });

export const departmentsQueryOptions = () =>
  queryOptions({ queryKey: ['departments', 'list'] as const, queryFn: async ({ signal }) => unwrap(await api.GET('/api/departments', { signal })) ?? [] });

export const marketsQueryOptions = () =>
  queryOptions({ queryKey: ['markets', 'list'] as const, queryFn: async ({ signal }) => unwrap(await api.GET('/api/piyasalar', { signal })) ?? [] });

export function useRoles() {
  return useQuery(rolesQueryOptions());
}

export function useDepartments() {
  return useQuery(departmentsQueryOptions());
}

export function useMarkets() {
  return useQuery(marketsQueryOptions());
}
