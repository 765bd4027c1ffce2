import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';
import { userKeys } from './get-users';

export type UserWrite = components['schemas']['UserWrite'];

// A new user (no password: the first sign-in needs one set by an
// administrator's reset or a reset mail), or a whole saved user: the header
// and all four assignment sets are replaced together.
export async function saveUser({ id, body }: { id: number | null; body: UserWrite }): Promise<number> {
  if (id === null) return unwrap(await api.POST('/api/users', { body })).id;
  unwrap(await api.PUT('/api/users/{id}', { params: { path: { id } }, body }));
  return id;
}

export function useSaveUser() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: saveUser,
    onSuccess: () => queryClient.invalidateQueries({ queryKey: userKeys.all }),
  });
}
