import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';
import { userOverrideKeys } from './user-overrides';

export type LevelledPair = components['schemas']['LevelledPair'];

// What the route guard decides for the user on each pair, and which level
// of the chain decided it, as the user stands now.
export const userEffectiveQueryOptions = (userId: number) =>
  queryOptions({
    queryKey: userOverrideKeys.effective(userId),
    queryFn: async ({ signal }): Promise<LevelledPair[]> =>
      unwrap(await api.GET('/api/users/{id}/permissions/effective', { params: { path: { id: userId } }, signal })),
    staleTime: 0,
  });

export function useUserEffective(userId: number) {
  return useQuery(userEffectiveQueryOptions(userId));
}
