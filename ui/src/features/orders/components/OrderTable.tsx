import { Anchor, Checkbox, Text } from '@mantine/core';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { VirtualTable, type VirtualColumn } from '@/components/VirtualTable';
import { paths } from '@/config/paths';
import { useFormatters } from '@/lib/i18n/format';
import type { OrderRow } from '../api/get-orders';

export interface OrderSelection {
  selected: ReadonlySet<string>;
  toggle: (orderNumber: string) => void;
  toggleAll: () => void;
}

interface OrderTableProps {
  label: string;
  rows: OrderRow[];
  empty: string;
  // Called when the rows near the end are in view: the next page's turn.
  onNearEnd?: () => void;
  // A line under the last row (more rows coming, or the end of the list).
  footer?: ReactNode;
  selection?: OrderSelection;
}

// Open orders, painted only where in view. What a representative looks at
// first (customer, amount, packed share, credit confirmation) is on the
// left, where a narrow window still shows it.
export function OrderTable({ label, rows, empty, onNearEnd, footer, selection }: OrderTableProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const allSelected = selection !== undefined && rows.length > 0 && rows.every((o) => selection.selected.has(o.OrderNumber));
  const someSelected = selection !== undefined && selection.selected.size > 0 && !allSelected;

  const list: VirtualColumn<OrderRow>[] = [
    {
      key: 'number',
      header: t('orders.columns.number'),
      mono: true,
      cell: (o) => (
        <Anchor component={Link} to={paths.orders.edit.getHref(o.OrderHeaderID)} size="xs" ff="monospace">
          {o.OrderNumber}
        </Anchor>
      ),
    },
    { key: 'date', header: t('orders.columns.date'), cell: (o) => format.date(o.OrderDate) },
    { key: 'account', header: t('orders.columns.account'), cell: (o) => o.CurrAccCode },
    { key: 'accountName', header: t('orders.columns.accountName'), maxWidth: 220, title: (o) => o.CurrAccDescription, cell: (o) => o.CurrAccDescription },
    { key: 'total', header: t('orders.columns.total'), align: 'right', mono: true, cell: (o) => format.amount(o.TotalAmount, o.DocCurrencyCode) },
    { key: 'packed', header: t('orders.columns.packed'), align: 'right', cell: (o) => format.percent(o.PackedRatePct) },
    {
      key: 'confirmation',
      header: t('orders.columns.confirmation'),
      cell: (o) => (
        <Text span size="xs" fw={o.IsCreditableConfirmed ? 600 : 400} c={o.IsCreditableConfirmed ? 'teal.9' : 'gray.8'}>
          {o.IsCreditableConfirmed ? t('orders.confirmed') : t('orders.unconfirmed')}
        </Text>
      ),
    },
    { key: 'totalUsd', header: t('orders.columns.totalUsd'), align: 'right', mono: true, cell: (o) => format.amount(o.TotalAmountUSD) },
    { key: 'representative', header: t('orders.columns.representative'), cell: (o) => o.MusteriTemsilcisi },
    { key: 'market', header: t('orders.columns.market'), cell: (o) => o.Piyasa },
    { key: 'description', header: t('orders.columns.description'), maxWidth: 360, title: (o) => o.Description, cell: (o) => o.Description },
  ];
  const select: VirtualColumn<OrderRow> | null = selection
    ? {
        key: 'select',
        width: 28,
        header: (
          <Checkbox size="xs" aria-label={t('orders.selectAll')} checked={allSelected} indeterminate={someSelected} onChange={selection.toggleAll} />
        ),
        cell: (o) => (
          <Checkbox
            size="xs"
            aria-label={t('orders.select', { number: o.OrderNumber })}
            checked={selection.selected.has(o.OrderNumber)}
            onChange={() => selection.toggle(o.OrderNumber)}
          />
        ),
      }
    : null;
  const columns = select ? [select, ...list] : list;

  return (
    <VirtualTable
      label={label}
      rows={rows}
      columns={columns}
      rowKey={(o) => o.OrderHeaderID}
      rowAttributes={(o) => ({ 'data-order': o.OrderNumber })}
      empty={empty}
      onNearEnd={onNearEnd}
      footer={footer}
    />
  );
}
