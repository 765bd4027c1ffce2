import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';

export interface UserChoice {
  username: string;
  fullName: string;
}

// The look-up names each user "username - full name"; the log is filtered
// by the name, not by the id the look-up carries.
export function userChoiceOf(title: string): UserChoice {
  const at = title.indexOf(' - ');
  return at < 0 ? { username: title.trim(), fullName: '' } : { username: title.slice(0, at).trim(), fullName: title.slice(at + 3).trim() };
}

export const userChoicesQueryOptions = () =>
  queryOptions({
    queryKey: ['activity', 'user-choices'] as const,
    queryFn: async ({ signal }): Promise<UserChoice[]> =>
      (unwrap(await api.GET('/api/lookups/users-perm', { signal })) ?? []).map((o) => userChoiceOf(o.title)).filter((u) => u.username),
    staleTime: 5 * 60_000,
  });

// Suggestions for the user filter (active users only; the filter itself
// takes any part of any name the log holds).
export function useUserChoices() {
  return useQuery(userChoicesQueryOptions());
}
