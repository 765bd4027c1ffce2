import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type RoleDeptSummary = components['schemas']['RoleDeptPermissionSummary'];

export interface PermissionCatalogue {
  modules: { value: string; label: string }[];
  // Every module-action pair the service knows, as "module|action".
  pairs: string[];
  // Per role and department with grants, the pairs any grant allows.
  summaries: RoleDeptSummary[];
}

export const permissionKey = (module: string, action: string) => `${module.toLowerCase()}|${action.toLowerCase()}`;

export const permissionCatalogueKeys = { all: ['permission-catalogue'] as const };

// The modules and pairs the matrices are drawn from, with the overview of
// the role-in-department grants that comes in the same answer.
export async function getPermissionCatalogue(signal?: AbortSignal): Promise<PermissionCatalogue> {
  const answer = unwrap(await api.GET('/api/role-dept-permissions/list', { signal }));
  return {
    modules: answer.modules ?? [],
    pairs: (answer.module_actions ?? []).map((p) => permissionKey(p.module_code, p.action)),
    summaries: answer.rows ?? [],
  };
}

export const getPermissionCatalogueQueryOptions = () =>
  queryOptions({ queryKey: permissionCatalogueKeys.all, queryFn: ({ signal }) => getPermissionCatalogue(signal) });

export function usePermissionCatalogue() {
  return useQuery(getPermissionCatalogueQueryOptions());
}
