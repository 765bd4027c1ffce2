import { useMutation, useQueryClient } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { paths } from '@/lib/api/schema';
import { activityLogKeys } from './get-activity-logs';

export type TestMailBody = paths['/api/test-mail']['post']['requestBody']['content']['application/json'];

// The service sends a fixed mail (its own subject and text) to the one
// address given, and answers once Graph has taken it or refused it.
export async function sendTestMail(body: TestMailBody) {
  return unwrap(await api.POST('/api/test-mail', { body }));
}

export function useSendTestMail() {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: sendTestMail,
    // The sending is an entry of the log.
    onSettled: () => queryClient.invalidateQueries({ queryKey: activityLogKeys.all }),
  });
}
