import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { Claims } from './claims';

export { isAllowed, type EffectivePair, type Permission } from './access';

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

export function useEffectivePermissions(claims: Claims | null) {
  return useQuery({ ...effectivePermissionsQueryOptions(claims?.id ?? 0), enabled: claims !== null });
}
