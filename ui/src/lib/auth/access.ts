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

// Allowed only by a pair the service answered as allowed; nothing before
// the pairs are known.
export function isAllowed(pairs: readonly EffectivePair[] | undefined, claims: Claims | null, need: Permission): boolean {
  if (!pairs || !claims) return false;
  if (need.adminOnly && !isAdministrator(claims)) return false;
  return pairs.some((p) => p.module === need.module && p.action === need.action && p.allowed);
}
