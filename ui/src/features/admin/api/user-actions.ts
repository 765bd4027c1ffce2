import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import { userKeys } from './get-users';

const path = (id: number) => ({ path: { id } });

// A temporary password (empty: the configured one) to be changed at the
// next sign-in; the user's sessions and open reset links end with it.
export async function resetPassword({ id, password }: { id: number; password: string }) {
  return unwrap(await api.POST('/api/users/{id}/admin-reset-password', { params: path(id), body: password ? { password } : {} }));
}

// A reset link by mail. The service answers the same whether or not a mail
// went out (an inactive user or one without address gets none), so that
// the answer tells nobody which users exist.
export async function sendResetMail(id: number) {
  return unwrap(await api.POST('/api/users/{id}/send-password-mail', { params: path(id) }));
}

// The market scope of a user is cached by the service; this reads it again
// after the user's markets changed.
export async function syncMarkets(id: number) {
  return unwrap(await api.POST('/api/admin/users/{id}/piyasa-sync', { params: path(id) }));
}

export function useResetPassword() {
  const queryClient = useQueryClient();
  return useMutation({ mutationFn: resetPassword, onSuccess: () => queryClient.invalidateQueries({ queryKey: userKeys.all }) });
}

export function useSendResetMail() {
  return useMutation({ mutationFn: sendResetMail });
}

export function useSyncMarkets() {
  return useMutation({ mutationFn: syncMarkets });
}
