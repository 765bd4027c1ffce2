import { queryOptions, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { permissionKey } from './get-permission-catalogue';
import type { GrantChange, Grants } from './role-permissions';

export const userOverrideKeys = {
  overrides: (userId: number) => ['user-permissions', userId, 'overrides'] as const,
  effective: (userId: number) => ['user-permissions', userId, 'effective'] as const,
};

export const userOverridesQueryOptions = (userId: number) =>
  queryOptions({
    queryKey: userOverrideKeys.overrides(userId),
    queryFn: async ({ signal }): Promise<Grants> =>
      Object.fromEntries(
        (unwrap(await api.GET('/api/users/{id}/permissions', { params: { path: { id: userId } }, signal })) ?? []).map((r) => [
          permissionKey(r.module, r.action),
          r.allowed,
        ]),
      ),
    staleTime: 0,
  });

export function useUserOverrides(userId: number) {
  return useQuery(userOverridesQueryOptions(userId));
}

// Saving replaces every override of the user: the list is all of them, and
// a pair left out inherits again.
export function useSaveUserOverrides() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: async ({ userId, overrides }: { userId: number; overrides: GrantChange[] }) =>
      unwrap(await api.POST('/api/users/{id}/permissions', { params: { path: { id: userId } }, body: overrides })),
    onSuccess: (_answer, { userId }) => queryClient.invalidateQueries({ queryKey: ['user-permissions', userId] }),
  });
}
