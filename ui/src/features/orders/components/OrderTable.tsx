import { Anchor, Box, Checkbox, Table, Text } from '@mantine/core';
import { useVirtualizer } from '@tanstack/react-virtual';
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router';
import { paths } from '@/config/paths';
import type { OrderRow } from '../api/get-orders';
import { useFormatters } from './format';

// The height of one row at this table's density; rows are measured once
// painted, this is only the first guess.
const ROW_HEIGHT = 25;
const COLUMNS = 11;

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

// The region fills the window below its top, so that the table scrolls in
// it with its header kept in view, and the page itself does not scroll.
function useFillHeight() {
  const ref = useRef<HTMLDivElement>(null);
  const [height, setHeight] = useState<number>(400);
  useLayoutEffect(() => {
    const fit = () => {
      const top = ref.current?.getBoundingClientRect().top ?? 0;
      setHeight(Math.max(200, window.innerHeight - top - 16));
    };
    fit();
    window.addEventListener('resize', fit);
    return () => window.removeEventListener('resize', fit);
  }, []);
  return { ref, height };
}

// Open orders as a dense table that paints only the rows in view, so a list
// of thousands scrolls as smoothly as one of ten. What a representative
// looks at first (customer, amount, packed share, credit confirmation) is
// on the left, where a narrow window still shows it.
export function OrderTable({ label, rows, empty, onNearEnd, footer, selection }: OrderTableProps) {
  const { t } = useTranslation();
  const format = useFormatters();
  const { ref, height } = useFillHeight();
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => ref.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 20,
  });
  const items = virtualizer.getVirtualItems();
  const last = items.at(-1)?.index ?? -1;
  const nearEnd = rows.length > 0 && last >= rows.length - 40;
  useLayoutEffect(() => {
    if (nearEnd) onNearEnd?.();
  }, [nearEnd, rows.length, onNearEnd]);

  const before = items[0]?.start ?? 0;
  const after = virtualizer.getTotalSize() - (items.at(-1)?.end ?? 0);
  const columns = COLUMNS + (selection ? 1 : 0);
  const allSelected = selection !== undefined && rows.length > 0 && rows.every((o) => selection.selected.has(o.OrderNumber));
  const someSelected = selection !== undefined && selection.selected.size > 0 && !allSelected;

  return (
    // Wide rows scroll sideways and long lists down; the region takes the
    // focus, so that the arrow and page keys scroll it too.
    <Box ref={ref} tabIndex={0} role="region" aria-label={label} style={{ overflow: 'auto', maxHeight: height }}>
      <Table
        striped
        highlightOnHover
        stickyHeader
        withTableBorder
        fz="xs"
        verticalSpacing={3}
        horizontalSpacing="xs"
        style={{ whiteSpace: 'nowrap' }}
        aria-rowcount={rows.length + 1}
      >
        <Table.Thead>
          <Table.Tr>
            {selection ? (
              <Table.Th w={28}>
                <Checkbox
                  size="xs"
                  aria-label={t('orders.selectAll')}
                  checked={allSelected}
                  indeterminate={someSelected}
                  onChange={selection.toggleAll}
                />
              </Table.Th>
            ) : null}
            <Table.Th>{t('orders.columns.number')}</Table.Th>
            <Table.Th>{t('orders.columns.date')}</Table.Th>
            <Table.Th>{t('orders.columns.account')}</Table.Th>
            <Table.Th>{t('orders.columns.accountName')}</Table.Th>
            <Table.Th ta="right">{t('orders.columns.total')}</Table.Th>
            <Table.Th ta="right">{t('orders.columns.packed')}</Table.Th>
            <Table.Th>{t('orders.columns.confirmation')}</Table.Th>
            <Table.Th ta="right">{t('orders.columns.totalUsd')}</Table.Th>
            <Table.Th>{t('orders.columns.representative')}</Table.Th>
            <Table.Th>{t('orders.columns.market')}</Table.Th>
            <Table.Th>{t('orders.columns.description')}</Table.Th>
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {before > 0 ? <tr aria-hidden style={{ height: before }} /> : null}
          {items.map((item) => {
            const o = rows[item.index]!;
            return (
              <Table.Tr
                key={o.OrderHeaderID}
                data-index={item.index}
                data-order={o.OrderNumber}
                aria-rowindex={item.index + 2}
                ref={virtualizer.measureElement}
              >
                {selection ? (
                  <Table.Td>
                    <Checkbox
                      size="xs"
                      aria-label={t('orders.select', { number: o.OrderNumber })}
                      checked={selection.selected.has(o.OrderNumber)}
                      onChange={() => selection.toggle(o.OrderNumber)}
                    />
                  </Table.Td>
                ) : null}
                <Table.Td ff="monospace">
                  <Anchor component={Link} to={paths.orders.edit.getHref(o.OrderHeaderID)} size="xs" ff="monospace">
                    {o.OrderNumber}
                  </Anchor>
                </Table.Td>
                <Table.Td>{format.date(o.OrderDate)}</Table.Td>
                <Table.Td>{o.CurrAccCode}</Table.Td>
                <Table.Td maw={220} style={{ overflow: 'hidden', textOverflow: 'ellipsis' }} title={o.CurrAccDescription}>
                  {o.CurrAccDescription}
                </Table.Td>
                <Table.Td ta="right" ff="monospace">
                  {format.amount(o.TotalAmount, o.DocCurrencyCode)}
                </Table.Td>
                <Table.Td ta="right">{format.percent(o.PackedRatePct)}</Table.Td>
                <Table.Td>
                  <Text span size="xs" fw={o.IsCreditableConfirmed ? 600 : 400} c={o.IsCreditableConfirmed ? 'teal.9' : 'gray.8'}>
                    {o.IsCreditableConfirmed ? t('orders.confirmed') : t('orders.unconfirmed')}
                  </Text>
                </Table.Td>
                <Table.Td ta="right" ff="monospace">
                  {format.amount(o.TotalAmountUSD)}
                </Table.Td>
                <Table.Td>{o.MusteriTemsilcisi}</Table.Td>
                <Table.Td>{o.Piyasa}</Table.Td>
                <Table.Td maw={360} style={{ overflow: 'hidden', textOverflow: 'ellipsis' }} title={o.Description}>
                  {o.Description}
                </Table.Td>
              </Table.Tr>
            );
          })}
          {after > 0 ? <tr aria-hidden style={{ height: after }} /> : null}
          {rows.length === 0 ? (
            <Table.Tr>
              <Table.Td colSpan={columns}>
                <Text size="xs" c="gray.7" py="xs">
                  {empty}
                </Text>
              </Table.Td>
            </Table.Tr>
          ) : null}
        </Table.Tbody>
      </Table>
      {footer ? (
        <Text size="xs" c="gray.7" py={4} px="xs">
          {footer}
        </Text>
      ) : null}
    </Box>
  );
}
