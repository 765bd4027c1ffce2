import { queryOptions, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

export type RoleList = 'departments' | 'piyasalar';

export const roleListKeys = { list: (roleId: number, list: RoleList) => ['role-lists', roleId, list] as const };

// A role's departments and markets, read and replaced whole.
export const roleListQueryOptions = (roleId: number, list: RoleList) =>
  queryOptions({
    queryKey: roleListKeys.list(roleId, list),
    queryFn: async ({ signal }): Promise<string[]> => {
      const params = { path: { id: roleId } };
      const answer =
        list === 'departments'
          ? await api.GET('/api/roles/{id}/departments', { params, signal })
          : await api.GET('/api/roles/{id}/piyasalar', { params, signal });
      return unwrap(answer).codes;
    },
    staleTime: 0,
  });

export function useRoleList(roleId: number, list: RoleList) {
  return useQuery(roleListQueryOptions(roleId, list));
}

export function useSaveRoleList() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async ({ roleId, list, codes }: { roleId: number; list: RoleList; codes: string[] }) => {
      const params = { path: { id: roleId } };
      const body = { codes };
      return unwrap(
        list === 'departments'
          ? await api.POST('/api/roles/{id}/departments', { params, body })
          : await api.POST('/api/roles/{id}/piyasalar', { params, body }),
      );
    },
    onSuccess: (_answer, { roleId, list }) => queryClient.invalidateQueries({ queryKey: roleListKeys.list(roleId, list) }),
  });
}
