import { Anchor, Box, Button, Group, Kbd, Loader, Table, Text, TextInput } from '@mantine/core';
import { useDebouncedValue, useHotkeys } from '@mantine/hooks';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useSearchParams } from 'react-router';
import { paths } from '@/config/paths';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { notifyError } from '@/components/notify';
import { usePermissions } from '@/lib/auth/use-session';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { useExportOrders } from '../api/export-orders';
import { useOrders, type OrderRow } from '../api/get-orders';
import { useFormatters } from './format';

export const EXPORT_PERMISSION = { module: 'order', action: 'export' } as const;

export function OrdersListPage() {
  const { t } = useTranslation();
  const [params, setParams] = useSearchParams();
  const [typed, setTyped] = useState(params.get('search') ?? '');
  const [search] = useDebouncedValue(typed.trim(), 300);
  const input = useRef<HTMLInputElement>(null);
  const orders = useOrders(search);
  const exporter = useExportOrders();
  const { can } = usePermissions();
  const format = useFormatters();
  useFirstRowMark('orders', orders.data !== undefined);

  // The search is part of the address, so a reload or a shared link shows
  // the same rows.
  useEffect(() => {
    setParams(search ? { search } : {}, { replace: true });
  }, [search, setParams]);

  useHotkeys([['/', () => input.current?.focus()]]);

  const exportList = () => exporter.mutate(search, { onError: (error) => notifyError(t, t('orders.exportFailed'), error) });

  const rows: OrderRow[] = orders.data ?? [];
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
        <TextInput
          ref={input}
          size="xs"
          w={420}
          type="search"
          label={t('orders.search')}
          placeholder={t('orders.searchPlaceholder')}
          value={typed}
          onChange={(e) => setTyped(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape') setTyped('');
          }}
          rightSection={orders.isFetching ? <Loader size={12} /> : <Kbd size="xs">/</Kbd>}
          autoFocus
        />
        {orders.data ? (
          <Text size="xs" c="gray.7" role="status" data-testid="order-count">
            {t('orders.count', { count: rows.length })}
          </Text>
        ) : null}
      </Group>
      {orders.isError ? <ErrorAlert error={orders.error} /> : null}
      {orders.isPending ? <Loader size="sm" aria-label={t('common.loading')} /> : null}
      {orders.data ? (
        // Wide rows scroll sideways; the region takes the focus so that the
        // arrow keys scroll it too.
        <Box tabIndex={0} role="region" aria-label={t('orders.title')} style={{ overflowX: 'auto' }}>
          <Table
            striped
            highlightOnHover
            stickyHeader
            withTableBorder
            fz="xs"
            verticalSpacing={3}
            horizontalSpacing="xs"
            style={{ whiteSpace: 'nowrap' }}
          >
            <Table.Thead>
              <Table.Tr>
                <Table.Th>{t('orders.columns.number')}</Table.Th>
                <Table.Th>{t('orders.columns.date')}</Table.Th>
                <Table.Th>{t('orders.columns.account')}</Table.Th>
                <Table.Th>{t('orders.columns.accountName')}</Table.Th>
                <Table.Th>{t('orders.columns.representative')}</Table.Th>
                <Table.Th>{t('orders.columns.market')}</Table.Th>
                <Table.Th ta="right">{t('orders.columns.total')}</Table.Th>
                <Table.Th ta="right">{t('orders.columns.totalUsd')}</Table.Th>
                <Table.Th ta="right">{t('orders.columns.packed')}</Table.Th>
                <Table.Th>{t('orders.columns.confirmation')}</Table.Th>
                <Table.Th>{t('orders.columns.description')}</Table.Th>
              </Table.Tr>
            </Table.Thead>
            <Table.Tbody>
              {rows.map((o) => (
                <Table.Tr key={o.OrderHeaderID}>
                  <Table.Td ff="monospace">
                    <Anchor component={Link} to={paths.orders.edit.getHref(o.OrderHeaderID)} size="xs" ff="monospace">
                      {o.OrderNumber}
                    </Anchor>
                  </Table.Td>
                  <Table.Td>{format.date(o.OrderDate)}</Table.Td>
                  <Table.Td>{o.CurrAccCode}</Table.Td>
                  <Table.Td>{o.CurrAccDescription}</Table.Td>
                  <Table.Td>{o.MusteriTemsilcisi}</Table.Td>
                  <Table.Td>{o.Piyasa}</Table.Td>
                  <Table.Td ta="right" ff="monospace">
                    {format.amount(o.TotalAmount, o.DocCurrencyCode)}
                  </Table.Td>
                  <Table.Td ta="right" ff="monospace">
                    {format.amount(o.TotalAmountUSD)}
                  </Table.Td>
                  <Table.Td ta="right">{format.percent(o.PackedRatePct)}</Table.Td>
                  <Table.Td>
                    <Text span size="xs" fw={o.IsCreditableConfirmed ? 600 : 400} c={o.IsCreditableConfirmed ? 'teal.9' : 'gray.8'}>
                      {o.IsCreditableConfirmed ? t('orders.confirmed') : t('orders.unconfirmed')}
                    </Text>
                  </Table.Td>
                  <Table.Td maw={360} style={{ overflow: 'hidden', textOverflow: 'ellipsis' }} title={o.Description}>
                    {o.Description}
                  </Table.Td>
                </Table.Tr>
              ))}
              {rows.length === 0 ? (
                <Table.Tr>
                  <Table.Td colSpan={11}>
                    <Text size="xs" c="gray.7" py="xs">
                      {t('orders.empty')}
                    </Text>
                  </Table.Td>
                </Table.Tr>
              ) : null}
            </Table.Tbody>
          </Table>
        </Box>
      ) : null}
    </>
  );
}
