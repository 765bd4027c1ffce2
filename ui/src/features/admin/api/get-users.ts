import { keepPreviousData, queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';

export type UserListRow = components['schemas']['UserListRow'];

export const userKeys = {
  all: ['users'] as const,
  list: (search: string) => ['users', 'list', { search }] as const,
  one: (id: number) => ['users', 'one', id] as const,
};

// The service searches name, e-mail, ERP account, role, department and
// market; a user linked to two ERP accounts comes in two rows.
export async function getUsers(search: string, signal?: AbortSignal): Promise<UserListRow[]> {
  return unwrap(await api.GET('/api/users/list', { params: { query: search ? { search } : {} }, signal })) ?? [];
}

export const getUsersQueryOptions = (search: string) =>
  queryOptions({ queryKey: userKeys.list(search), queryFn: ({ signal }) => getUsers(search, signal) });

export function useUsers(search: string) {
  return useQuery({ ...getUsersQueryOptions(search), placeholderData: keepPreviousData });
}
