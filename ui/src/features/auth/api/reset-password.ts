import { useMutation } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { paths } from '@/lib/api/schema';

export type ResetPasswordBody = paths['/api/password/reset']['post']['requestBody']['content']['application/json'];

export async function resetPassword(body: ResetPasswordBody) {
  return unwrap(await api.POST('/api/password/reset', { body }));
}

export function useResetPassword() {
  return useMutation({ mutationFn: resetPassword });
}
