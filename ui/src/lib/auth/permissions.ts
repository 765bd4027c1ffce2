import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';
import { isAdministrator, type Claims } from './claims';

export type EffectivePair = components['schemas']['EffectivePair'];

// What a page, menu entry or button needs: the (module, action) pair of the
// routes it calls, and whether the service keeps it for administrators.
export interface Permission {
  module: string;
  action: string;
  adminOnly?: boolean;
}

export const EFFECTIVE_PERMISSIONS_PATH = '/api/permissions/effective';

export const permissionKeys = {
  all: ['permissions'] as const,
  effective: (userId: number) => ['permissions', 'effective', userId] as const,
};

export const effectivePermissionsQueryOptions = (userId: number) =>
  queryOptions({
    queryKey: permissionKeys.effective(userId),
    queryFn: async ({ signal }) => unwrap(await api.GET('/api/permissions/effective', { signal })),
    staleTime: 5 * 60_000,
    // Grants change while the page is open: read them again on return.
    refetchOnWindowFocus: 'always',
    retry: false,
  });

export function isAllowed(pairs: readonly EffectivePair[] | undefined, claims: Claims | null, need: Permission): boolean {
  if (!pairs || !claims) return false;
  if (need.adminOnly && !isAdministrator(claims)) return false;
  return pairs.some((p) => p.module === need.module && p.action === need.action && p.allowed);
}

export function useEffectivePermissions(claims: Claims | null) {
  return useQuery({ ...effectivePermissionsQueryOptions(claims?.id ?? 0), enabled: claims !== null });
}
