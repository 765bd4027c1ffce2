import { Box, Table, Text } from '@mantine/core';
import { useVirtualizer } from '@tanstack/react-virtual';
import { useLayoutEffect, type ReactNode } from 'react';
import { useFillHeight } from './use-fill-height';

// The height of one row at these tables' density; rows are measured once
// painted, this is only the first guess.
const ROW_HEIGHT = 25;

export interface VirtualColumn<T> {
  key: string;
  header: ReactNode;
  cell: (row: T) => ReactNode;
  align?: 'right';
  mono?: boolean;
  width?: number;
  // Long text is cut at this width; the whole of it shows on hover.
  maxWidth?: number;
  title?: (row: T) => string;
}

interface VirtualTableProps<T> {
  // The region's name, for the screen reader and for the keyboard's focus.
  label: string;
  rows: readonly T[];
  columns: readonly VirtualColumn<T>[];
  rowKey: (row: T) => string;
  // Attributes of a row's element (data-… for whoever looks rows up).
  rowAttributes?: (row: T) => Record<`data-${string}`, string>;
  empty: string;
  // Called when the rows near the end are in view: the next page's turn.
  onNearEnd?: () => void;
  // A line under the last row (more rows coming, or the end of the list).
  footer?: ReactNode;
}

// A dense table that paints only the rows in view, so that a list of
// thousands scrolls as smoothly as one of ten; the rows out of view are
// padded with one empty row above and one below.
export function VirtualTable<T>({ label, rows, columns, rowKey, rowAttributes, empty, onNearEnd, footer }: VirtualTableProps<T>) {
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

  return (
    // Wide rows scroll sideways and long lists down; the region takes the
    // focus, so that the arrow and page keys scroll it too.
    <Box ref={ref} tabIndex={0} role="region" aria-label={label} style={{ overflow: 'auto', maxHeight: height }}>
      <Table
        striped
        highlightOnHover
        stickyHeader
       
       
       
       
        style={{ whiteSpace: 'nowrap' }}
        aria-rowcount={rows.length + 1}
      >
        <Table.Thead>
          <Table.Tr>
            {columns.map((c) => (
              <Table.Th key={c.key} ta={c.align} w={c.width}>
                {c.header}
              </Table.Th>
            ))}
          </Table.Tr>
        </Table.Thead>
        <Table.Tbody>
          {before > 0 ? <tr aria-hidden style={{ height: before }} /> : null}
          {items.map((item) => {
            const row = rows[item.index]!;
            return (
              <Table.Tr
                key={rowKey(row)}
                data-index={item.index}
                {...rowAttributes?.(row)}
                aria-rowindex={item.index + 2}
                ref={virtualizer.measureElement}
              >
                {columns.map((c) => (
                  <Table.Td
                    key={c.key}
                    ta={c.align}
                    ff={c.mono ? 'monospace' : undefined}
                    maw={c.maxWidth}
                    style={c.maxWidth ? { overflow: 'hidden', textOverflow: 'ellipsis' } : undefined}
                    title={c.title?.(row)}
                  >
                    {c.cell(row)}
                  </Table.Td>
                ))}
              </Table.Tr>
            );
          })}
          {after > 0 ? <tr aria-hidden style={{ height: after }} /> : null}
          {rows.length === 0 ? (
            <Table.Tr>
              <Table.Td colSpan={columns.length}>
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
