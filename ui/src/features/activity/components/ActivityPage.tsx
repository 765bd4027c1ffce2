import { Button, Group, Loader, Text } from '@mantine/core';
import { useHotkeys } from '@mantine/hooks';
import { useQueryClient } from '@tanstack/react-query';
import { useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { activityLogKeys, useActivityLogs } from '../api/get-activity-logs';
import { NO_FILTERS, PAGE_SIZE, apiQuery, readView, viewParams, type ActivityFilters as Filters, type ActivityView } from '../filters';
import { formatTimestamp } from '../timestamps';
import { ActivityDetails } from './ActivityDetails';
import { ActivityFilters } from './ActivityFilters';
import { ActivityTable } from './ActivityTable';

// The activity log, newest first, a page at a time, as the service pages
// it; the filters, the page and its pin are the address.
export function ActivityPage() {
  const { t, i18n } = useTranslation();
  const queryClient = useQueryClient();
  const [params, setParams] = useSearchParams();
  const view = useMemo(() => readView(params), [params]);
  const query = useMemo(() => apiQuery(view), [view]);
  const logs = useActivityLogs(query);
  const [open, setOpen] = useState<number | null>(null);
  const firstField = useRef<HTMLInputElement>(null);
  useFirstRowMark('activity', logs.data !== undefined);
  useHotkeys([['/', () => firstField.current?.focus()]]);

  // From the address as it is at the moment of the change, so that two
  // filters sent close together both stay.
  const update = (change: (v: ActivityView) => ActivityView, { push = false } = {}) => {
    setOpen(null);
    setParams((prev) => viewParams(change(readView(prev))), { replace: !push });
  };
  const filter = (change: Partial<Filters>) => update((v) => ({ filters: { ...v.filters, ...change }, page: 1, until: null }));
  const clear = () => update(() => ({ filters: NO_FILTERS, page: 1, until: null }));
  const refresh = () => {
    update((v) => ({ ...v, page: 1, until: null }));
    void queryClient.invalidateQueries({ queryKey: activityLogKeys.all });
  };

  const data = logs.data;
  const rows = data?.items ?? [];
  const total = data?.total ?? 0;
  const pages = Math.max(1, Math.ceil(total / PAGE_SIZE));
  const shown = logs.isPlaceholderData ? null : data;
  // Paging on from the first page pins the list to its newest entry.
  const goTo = (page: number) =>
    update((v) => ({ ...v, page, until: v.until ?? (v.page === 1 && rows[0] ? rows[0].created_at : null) }), { push: true });
  const integer = new Intl.NumberFormat(i18n.language === 'en' ? 'en-GB' : 'tr-TR');
  const first = (view.page - 1) * PAGE_SIZE + 1;

  return (
    <>
      <PageHeader title={t('admin.activity.title')}>
        <Button size="xs" variant="default" onClick={refresh} loading={logs.isFetching && !logs.isPlaceholderData}>
          {t('admin.activity.refresh')}
        </Button>
      </PageHeader>
      <ActivityFilters filters={view.filters} onChange={filter} onClear={clear} firstField={firstField} />
      {logs.isError ? <ErrorAlert error={logs.error} title={t('admin.activity.loadFailed')} /> : null}
      {logs.isPending ? <Loader size="sm" aria-label={t('common.loading')} /> : null}
      {data ? (
        <>
          <Group justify="space-between" gap="xs" mb={4} wrap="nowrap">
            <Group gap="xs" wrap="nowrap">
              <Text size="xs" c="gray.7" role="status" data-testid="activity-count">
                {t('admin.activity.count', { count: total, total: integer.format(total) })}
                {shown && rows.length > 0
                  ? ` · ${t('admin.activity.rows', { first: integer.format(first), last: integer.format(first + rows.length - 1) })}`
                  : ''}
              </Text>
              {logs.isPlaceholderData ? <Loader size={12} aria-label={t('common.loading')} /> : null}
            </Group>
            <Group gap={4} wrap="nowrap" role="navigation" aria-label={t('admin.activity.paging')}>
              <Button size="compact-xs" variant="default" disabled={view.page <= 1} onClick={() => goTo(view.page - 1)}>
                {t('admin.activity.previous')}
              </Button>
              <Text size="xs" px={6} data-testid="activity-page" aria-live="polite">
                {t('admin.activity.page', { page: integer.format(view.page), pages: integer.format(pages) })}
              </Text>
              <Button size="compact-xs" variant="default" disabled={view.page >= pages} onClick={() => goTo(view.page + 1)}>
                {t('admin.activity.next')}
              </Button>
            </Group>
          </Group>
          {view.until ? (
            <Text size="xs" c="gray.7" mb={4} data-testid="activity-pinned">
              {t('admin.activity.pinned', { time: formatTimestamp(view.until, i18n.language) })}
            </Text>
          ) : null}
          <ActivityTable
            label={t('admin.activity.title')}
            rows={rows}
            empty={view.page > 1 && total > 0 ? t('admin.activity.pastEnd') : t('admin.activity.empty')}
            onOpen={setOpen}
          />
          <ActivityDetails
            entry={open === null ? null : (rows[open] ?? null)}
            onNewer={open !== null && open > 0 ? () => setOpen(open - 1) : null}
            onOlder={open !== null && open < rows.length - 1 ? () => setOpen(open + 1) : null}
            onClose={() => setOpen(null)}
          />
        </>
      ) : null}
    </>
  );
}
