import { keepPreviousData, queryOptions, useQuery } from '@tanstack/react-query';
import { api } from '@/lib/api/client';
import { unwrap } from '@/lib/api/errors';
import type { components } from '@/lib/api/schema';
import type { ActivityLogQuery } from '../filters';

export type ActivityLogRow = components['schemas']['ActivityLogRow'];
export type ActivityLogPage = components['schemas']['ActivityLogPage'];

export const activityLogKeys = {
  all: ['activity-logs'] as const,
  list: (query: ActivityLogQuery) => ['activity-logs', 'list', query] as const,
};

// One page of entries, newest first, and the count of every entry the
// filters match.
export async function getActivityLogs(query: ActivityLogQuery, signal?: AbortSignal): Promise<ActivityLogPage> {
  return unwrap(await api.GET('/api/activity-logs', { params: { query }, signal }));
}

export const getActivityLogsQueryOptions = (query: ActivityLogQuery) =>
  queryOptions({ queryKey: activityLogKeys.list(query), queryFn: ({ signal }) => getActivityLogs(query, signal) });

// The page shown stays on screen while the next one loads.
export function useActivityLogs(query: ActivityLogQuery) {
  return useQuery({ ...getActivityLogsQueryOptions(query), placeholderData: keepPreviousData });
}
