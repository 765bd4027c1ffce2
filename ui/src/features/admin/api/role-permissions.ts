import { queryOptions, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { permissionCatalogueKeys, permissionKey } from './get-permission-catalogue';

export type Grants = Record<string, boolean>;
export interface GrantChange {
  module: string;
  action: string;
  allowed: boolean;
}

export const rolePermissionKeys = {
  role: (roleId: number) => ['role-permissions', roleId] as const,
  roleDepartment: (roleId: number, dept: string) => ['role-permissions', roleId, 'department', dept] as const,
};

const asGrants = (rows: { module: string; action: string; allowed: boolean }[] | null | undefined): Grants =>
  Object.fromEntries((rows ?? []).map((r) => [permissionKey(r.module, r.action), r.allowed]));

// A role's own grants, and its grants within one department: both merge
// what is sent into what is stored, so a grant once stored can be turned
// between allowed and refused but not removed.
export const roleGrantsQueryOptions = (roleId: number) =>
  queryOptions({
    queryKey: rolePermissionKeys.role(roleId),
    queryFn: async ({ signal }) => asGrants(unwrap(await api.GET('/api/roles/{id}/permissions', { params: { path: { id: roleId } }, signal }))),
    staleTime: 0,
  });

export const roleDepartmentGrantsQueryOptions = (roleId: number, dept: string) =>
  queryOptions({
    queryKey: rolePermissionKeys.roleDepartment(roleId, dept),
    queryFn: async ({ signal }) =>
      asGrants(
        unwrap(
          await api.GET('/api/roles/{roleId}/departments/{deptCode}/permissions', { params: { path: { roleId, deptCode: dept } }, signal }),
        ),
      ),
    staleTime: 0,
  });

export function useRoleGrants(roleId: number) {
  return useQuery(roleGrantsQueryOptions(roleId));
}

export function useRoleDepartmentGrants(roleId: number, dept: string | null) {
  return useQuery({ ...roleDepartmentGrantsQueryOptions(roleId, dept ?? ''), enabled: dept !== null });
}

export function useSaveRoleGrants() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async ({ roleId, dept, changes }: { roleId: number; dept: string | null; changes: GrantChange[] }) =>
      dept === null
        ? unwrap(await api.POST('/api/roles/{id}/permissions', { params: { path: { id: roleId } }, body: changes }))
        : unwrap(
            await api.POST('/api/roles/{roleId}/departments/{deptCode}/permissions', { params: { path: { roleId, deptCode: dept } }, body: changes }),
          ),
    onSuccess: (_answer, { roleId, dept }) => {
      void queryClient.invalidateQueries({ queryKey: dept === null ? rolePermissionKeys.role(roleId) : rolePermissionKeys.roleDepartment(roleId, dept) });
      void queryClient.invalidateQueries({ queryKey: permissionCatalogueKeys.all });
    },
  });
}
