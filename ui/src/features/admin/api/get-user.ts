import { queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';
import { userKeys } from './get-users';

export type UserDetail = components['schemas']['UserDetail'];

export async function getUser(id: number, signal?: AbortSignal): Promise<UserDetail> {
  return unwrap(await api.GET('/api/users/{id}', { params: { path: { id } }, signal }));
}

export const getUserQueryOptions = (id: number) =>
  queryOptions({ queryKey: userKeys.one(id), queryFn: ({ signal }) => getUser(id, signal), staleTime: 0 });

// Nothing to read for a user not created yet (null).
export function useUser(id: number | null) {
  return useQuery({ ...getUserQueryOptions(id ?? 0), enabled: id !== null });
}
