import { useMemo, useSyncExternalStore } from 'react';
import { session } from '@/lib/api/client';
import { readClaims, type Claims } from './claims';
import { isAllowed, useEffectivePermissions, type Permission } from './permissions';

export function useToken(): string | null {
  return useSyncExternalStore(session.subscribe, () => session.getToken());
}

export function useClaims(): Claims | null {
  const token = useToken();
  return useMemo(() => readClaims(token), [token]);
}

// What the signed-in user may do, by the effective pairs; `ready` is false
// until they have been read once.
export function usePermissions() {
  const claims = useClaims();
  const query = useEffectivePermissions(claims);
  return {
    ready: query.data !== undefined || query.isError,
    error: query.error,
    can: (need: Permission) => isAllowed(query.data, claims, need),
  };
}
