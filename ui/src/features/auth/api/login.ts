import { useMutation } from '@tanstack/react-query';
import { api, session } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { paths } from '@/lib/api/schema';

export type LoginBody = NonNullable<paths['/api/auth/login']['post']['requestBody']>['content']['application/json'];

export async function login(body: LoginBody) {
  return unwrap(await api.POST('/api/auth/login', { body }));
}

export function useLogin() {
  return useMutation({
    mutationFn: login,
    onSuccess: (answer) => session.signIn(answer.token),
  });
}
