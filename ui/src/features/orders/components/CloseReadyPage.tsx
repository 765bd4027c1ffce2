import { Button, Group, Loader, Text } from '@mantine/core';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { ErrorAlert } from '@/components/ErrorAlert';
import { PageHeader } from '@/components/PageHeader';
import { SearchField, useAddressSearch } from '@/components/SearchField';
import { notifyError, notifySuccess } from '@/components/notify';
import { useFirstRowMark } from '@/lib/perf/first-row-mark';
import { BulkCloseError, useBulkClose } from '../api/bulk-close';
import { useCloseReady } from '../api/get-close-ready';
import { OrderTable, type OrderSelection } from './OrderTable';

// Fully packed open orders, chosen and closed together after a confirmation
// that says how many will close.
export function CloseReadyPage() {
  const { t } = useTranslation();
  const { typed, setTyped, search } = useAddressSearch();
  const orders = useCloseReady(search);
  const close = useBulkClose();
  const [chosen, setChosen] = useState<ReadonlySet<string>>(new Set());
  const [confirming, setConfirming] = useState(false);
  useFirstRowMark('close-ready', orders.data !== undefined);

  const rows = useMemo(() => orders.data ?? [], [orders.data]);
  // Only what is on the list now counts: a search that hides a chosen order
  // leaves it out of the closing too.
  const selected = useMemo(() => new Set(rows.map((o) => o.OrderNumber).filter((n) => chosen.has(n))), [rows, chosen]);
  const selection: OrderSelection = {
    selected,
    toggle: (number) =>
      setChosen((s) => {
        const next = new Set(s);
        if (next.has(number)) next.delete(number);
        else next.add(number);
        return next;
      }),
    toggleAll: () => setChosen(selected.size === rows.length ? new Set() : new Set(rows.map((o) => o.OrderNumber))),
  };

  const closeChosen = () => {
    const numbers = [...selected];
    close.mutate(numbers, {
      onSuccess: ({ asked, closed }) => {
        setConfirming(false);
        setChosen(new Set());
        notifySuccess(t, asked === closed ? t('closeReady.closed', { count: closed }) : t('closeReady.closedSome', { count: closed, left: asked - closed }));
      },
      onError: (error) => {
        setConfirming(false);
        const before = error instanceof BulkCloseError ? error.closedBefore : 0;
        const cause = error instanceof BulkCloseError ? error.cause : error;
        notifyError(t, before > 0 ? t('closeReady.failedAfter', { count: before }) : t('closeReady.failed'), cause);
      },
    });
  };

  return (
    <>
      <PageHeader title={t('closeReady.title')}>
        <Button size="xs" disabled={selected.size === 0} onClick={() => setConfirming(true)}>
          {t('closeReady.closeSelected', { count: selected.size })}
        </Button>
      </PageHeader>
      <Group gap="sm" mb="xs" align="flex-end">
        <SearchField label={t('orders.search')} placeholder={t('orders.searchPlaceholder')} value={typed} onChange={setTyped} busy={orders.isFetching} />
        {orders.data ? (
          <Text size="xs" c="gray.7" role="status" data-testid="order-count">
            {t('closeReady.count', { count: rows.length, selected: selected.size })}
          </Text>
        ) : null}
      </Group>
      {orders.isError ? <ErrorAlert error={orders.error} /> : null}
      {orders.isPending ? <Loader size="sm" aria-label={t('common.loading')} /> : null}
      {orders.data ? <OrderTable label={t('closeReady.title')} rows={rows} empty={t('closeReady.empty')} selection={selection} /> : null}

      <ConfirmDialog
        opened={confirming}
        title={t('closeReady.confirmTitle')}
        confirmLabel={t('closeReady.confirm', { count: selected.size })}
        busy={close.isPending}
        danger
        onConfirm={closeChosen}
        onCancel={() => setConfirming(false)}
      >
        <Text size="sm">{t('closeReady.confirmBody', { count: selected.size })}</Text>
      </ConfirmDialog>
    </>
  );
}
