import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api, session } from '@/lib/api/client';

export async function logout() {
  // The cookie is cleared by the service whatever it answers; the page
  // forgets the session even when the service cannot be reached.
  try {
    await api.POST('/api/auth/logout');
  } catch {
    // nothing more to do: the token is dropped below
  }
}

export function useLogout({ onDone }: { onDone: () => void }) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: logout,
    onSettled: () => {
      session.signOut();
      queryClient.clear();
      onDone();
    },
  });
}
