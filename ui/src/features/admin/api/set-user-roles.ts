import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { getUser } from './get-user';
import { userKeys } from './get-users';
import { userOverrideKeys } from './user-overrides';

// Gives a user one more role or takes one away, keeping the others: the
// user's roles are read fresh and the whole set sent back, since the
// service replaces them all. The administrator's route.
export async function changeUserRole({ userId, role, member }: { userId: number; role: string; member: boolean }) {
  const current = (await getUser(userId)).roles ?? [];
  const codes = member ? [...new Set([...current, role])] : current.filter((r) => r !== role);
  return unwrap(await api.POST('/api/users/{id}/roles', { params: { path: { id: userId } }, body: { codes } }));
}

export function useChangeUserRole() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: changeUserRole,
    onSuccess: (_answer, { userId }) => {
      void queryClient.invalidateQueries({ queryKey: userKeys.all });
      void queryClient.invalidateQueries({ queryKey: userOverrideKeys.effective(userId) });
    },
  });
}
