import { useMutation } from '@tanstack/react-query';
import { api, session } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { paths } from '@/lib/api/schema';

export type ChangePasswordBody = NonNullable<paths['/api/password/change']['post']['requestBody']>['content']['application/json'];

export async function changePassword(body: ChangePasswordBody) {
  return unwrap(await api.POST('/api/password/change', { body }));
}

// The answer carries a new access token (and the service a new cookie).
export function useChangePassword() {
  return useMutation({
    mutationFn: changePassword,
    onSuccess: (answer) => session.signIn(answer.token),
  });
}
