import { Button, Group, Loader, Text } from '@mantine/core';
import { useCallback, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { SearchField, useAddressSearch } from '@/components/SearchField';
import { notifyError } from '@/components/notify';
import { usePermissions } from '@/lib/auth/use-session';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { useExportOrders } from '../api/export-orders';
import { useOrders, type OrderRow } from '../api/get-orders';
import { OrderTable } from './OrderTable';

export const EXPORT_PERMISSION = { module: 'order', action: 'export' } as const;

export function OrdersListPage() {
  const { t } = useTranslation();
  const { typed, setTyped, search } = useAddressSearch();
  const orders = useOrders(search);
  const exporter = useExportOrders();
  const { can } = usePermissions();
  useFirstRowMark('orders', orders.data !== undefined);

  const exportList = () => exporter.mutate(search, { onError: (error) => notifyError(t, t('orders.exportFailed'), error) });

  const rows: OrderRow[] = useMemo(() => orders.data?.pages.flatMap((p) => p.rows) ?? [], [orders.data]);
  const more = orders.hasNextPage;
  const { fetchNextPage, isFetchingNextPage, isError } = orders;
  const nextPage = useCallback(() => {
    if (more && !isFetchingNextPage && !isError) void fetchNextPage();
  }, [more, isFetchingNextPage, isError, fetchNextPage]);

  return (
    <>
      <PageHeader title={t('orders.title')}>
        {can(EXPORT_PERMISSION) ? (
          <Button size="xs" variant="default" onClick={exportList} loading={exporter.isPending}>
            {t('orders.export')}
          </Button>
        ) : null}
      </PageHeader>
      <Group gap="sm" mb="xs" align="flex-end">
        <SearchField label={t('orders.search')} placeholder={t('orders.searchPlaceholder')} value={typed} onChange={setTyped} busy={orders.isFetching} />
        {orders.data ? (
          <Text size="xs" c="gray.7" role="status" data-testid="order-count">
            {more ? t('orders.countSoFar', { count: rows.length }) : t('orders.count', { count: rows.length })}
          </Text>
        ) : null}
      </Group>
      {orders.isError ? <ErrorAlert error={orders.error} /> : null}
      {orders.isPending ? <Loader size="sm" aria-label={t('common.loading')} /> : null}
      {orders.data ? (
        <OrderTable
          label={t('orders.title')}
          rows={rows}
          empty={t('orders.empty')}
          onNearEnd={nextPage}
          footer={isFetchingNextPage ? t('orders.loadingMore') : more ? t('orders.scrollForMore') : null}
        />
      ) : null}
    </>
  );
}
