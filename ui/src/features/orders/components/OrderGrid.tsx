import { Box, Group, NumberInput, Table, Text } from '@mantine/core';
import { useEffect, useRef, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useFormatters } from '@/lib/i18n/format';
import { useOrderInventory } from '../api/get-order-inventory';
import { usePrices } from '../api/get-prices';
import { useProductColors } from '../api/get-product-colors';
import { useProductDetail } from '../api/get-product-detail';
import { cellKey, moveCell, parseQuantity, rowAmount, rowQuantity, sortSizes, type Cell, type GridRow, type MoveKey } from '../grid';

export interface GridProps {
  rows: GridRow[];
  currency: string;
  marks: Record<string, string>;
  focus: Cell | null;
  onFocused: () => void;
  onQuantity: (rowIndex: number, size: string, qty: number) => void;
  onPrice: (rowIndex: number, price: number | null) => void;
  onAddColor: (rowIndex: number) => void;
  onRemoveRow: (rowIndex: number) => void;
}

function moveKeyOf(e: KeyboardEvent<HTMLInputElement>): MoveKey | null {
  switch (e.key) {
    case 'ArrowLeft':
    case 'ArrowRight':
    case 'ArrowUp':
    case 'ArrowDown':
    case 'Enter':
      return e.key;
    case 'Tab':
      return e.shiftKey ? 'ShiftTab' : 'Tab';
    default:
      return null;
  }
}

// The models of the order, each a table of its colours (rows) and sizes
// (columns): every cell shows the stock and takes the quantity.
export function OrderGrid(props: GridProps) {
  const { rows, focus, onFocused } = props;
  const cells = useRef(new Map<string, HTMLInputElement>());
  const widths = rows.map((r) => r.sizes.length);

  useEffect(() => {
    if (!focus) return;
    const input = cells.current.get(`${focus.row}:${focus.col}`);
    if (input) {
      input.focus();
      input.select();
      onFocused();
    }
  }, [focus, rows, onFocused]);

  const onKeyDown = (at: Cell) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === '+' || (e.key === 'Insert' && !e.shiftKey)) {
      e.preventDefault();
      props.onAddColor(at.row);
      return;
    }
    const key = moveKeyOf(e);
    if (!key) return;
    const to = moveCell(at, key, widths);
    if (!to) return;
    e.preventDefault();
    const input = cells.current.get(`${to.row}:${to.col}`);
    input?.focus();
    input?.select();
  };

  const blocks: { itemCode: string; start: number; rows: GridRow[] }[] = [];
  rows.forEach((row, i) => {
    const last = blocks[blocks.length - 1];
    if (last && last.itemCode === row.itemCode) last.rows.push(row);
    else blocks.push({ itemCode: row.itemCode, start: i, rows: [row] });
  });

  return (
    <>
      {blocks.map((block) => (
        <ModelBlock key={`${block.itemCode}:${block.start}`} {...props} block={block} cells={cells.current} onKeyDown={onKeyDown} />
      ))}
    </>
  );
}

function ModelBlock({
  block,
  currency,
  marks,
  cells,
  onKeyDown,
  onQuantity,
  onPrice,
  onRemoveRow,
}: GridProps & {
  block: { itemCode: string; start: number; rows: GridRow[] };
  cells: Map<string, HTMLInputElement>;
  onKeyDown: (at: Cell) => (e: KeyboardEvent<HTMLInputElement>) => void;
}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const detail = useProductDetail(block.itemCode);
  const prices = usePrices(block.itemCode, currency);
  const columns = sortSizes(block.rows.flatMap((r) => r.sizes));
  const attributes = detail.data
    ? [detail.data.UrunAnaGrubu, detail.data.UrunAltGrubu, detail.data.UrunIcerik, detail.data.Fit1, detail.data.Drop].filter(Boolean).join(' · ')
    : '';
  return (
    <Box component="section" aria-label={t('entry.grid.model', { code: block.itemCode })} mb="md" data-testid={`model-${block.itemCode}`}>
      <Group gap="sm" mb={4} align="baseline">
        <Text fw={700} size="sm" ff="monospace">
          {block.itemCode}
        </Text>
        {attributes ? (
          <Text size="xs" c="gray.8">
            {attributes}
          </Text>
        ) : null}
        {prices.data ? (
          <Text size="xs" c="gray.8">
            {t('entry.grid.listPrice')}: {format.amount(prices.data.list, currency)} · {t('entry.grid.minPrice')}: {format.amount(prices.data.min, currency)}
          </Text>
        ) : null}
      </Group>
      <Box style={{ overflowX: 'auto' }}>
        <Table withColumnBorders verticalSpacing={2} horizontalSpacing={6} style={{ whiteSpace: 'nowrap', width: 'auto' }}>
          <Table.Thead>
            <Table.Tr>
              <Table.Th>{t('entry.grid.color')}</Table.Th>
              {columns.map((size) => (
                <Table.Th key={size} ta="center">
                  {size}
                </Table.Th>
              ))}
              <Table.Th ta="right">{t('entry.grid.quantity')}</Table.Th>
              <Table.Th ta="right">{t('entry.grid.price', { currency })}</Table.Th>
              <Table.Th ta="right">{t('entry.grid.amount')}</Table.Th>
              <Table.Th>
                <span className="visually-hidden">{t('entry.grid.actions')}</span>
              </Table.Th>
            </Table.Tr>
          </Table.Thead>
          <Table.Tbody>
            {block.rows.map((row, i) => (
              <GridRowView
                key={row.key}
                row={row}
                index={block.start + i}
                columns={columns}
                currency={currency}
                minPrice={prices.data?.min ?? null}
                marks={marks}
                cells={cells}
                onKeyDown={onKeyDown}
                onQuantity={onQuantity}
                onPrice={onPrice}
                onRemoveRow={onRemoveRow}
              />
            ))}
          </Table.Tbody>
        </Table>
      </Box>
    </Box>
  );
}

function GridRowView({
  row,
  index,
  columns,
  currency,
  minPrice,
  marks,
  cells,
  onKeyDown,
  onQuantity,
  onPrice,
  onRemoveRow,
}: {
  row: GridRow;
  index: number;
  columns: string[];
  currency: string;
  minPrice: number | null;
  marks: Record<string, string>;
  cells: Map<string, HTMLInputElement>;
  onKeyDown: (at: Cell) => (e: KeyboardEvent<HTMLInputElement>) => void;
  onQuantity: GridProps['onQuantity'];
  onPrice: GridProps['onPrice'];
  onRemoveRow: GridProps['onRemoveRow'];
}) {
  const { t } = useTranslation();
  const format = useFormatters();
  const stock = useOrderInventory(row.itemCode, row.colorCode, row.dim2);
  // A stored order's rows name the colour by code; its description comes
  // from the model's colours.
  const colors = useProductColors(row.itemCode);
  const description = row.colorDescription || colors.data?.find((c) => c.color_code === row.colorCode)?.color_description || '';
  const colorLabel = [row.colorCode || t('entry.grid.noColor'), description, row.dim2 ? `/ ${row.dim2}` : ''].filter(Boolean).join(' ');
  const belowMin = minPrice !== null && row.price !== null && row.price < minPrice;
  return (
    <Table.Tr data-testid={`row-${row.key}`}>
      <Table.Th scope="row" fw={600}>
        {colorLabel}
      </Table.Th>
      {columns.map((size) => {
        const col = row.sizes.indexOf(size);
        if (col < 0) return <Table.Td key={size} bg="gray.1" />;
        const key = cellKey(row, size);
        const mark = marks[key];
        const available = stock.data?.[size];
        const qty = row.qty[size] ?? 0;
        return (
          <Table.Td key={size} p={2} bg={mark ? 'red.0' : undefined} data-testid={`cell-${key}`}>
            <Text size="10px" c="gray.7" ta="center" aria-hidden>
              {available === undefined ? '·' : format.integer(available)}
            </Text>
            <input
              ref={(el) => {
                if (el) cells.set(`${index}:${col}`, el);
                else cells.delete(`${index}:${col}`);
              }}
              className="grid-cell"
              inputMode="numeric"
              autoComplete="off"
              aria-label={t('entry.grid.cell', { color: colorLabel, size, stock: available ?? '—' })}
              aria-invalid={mark ? true : undefined}
              aria-describedby={mark ? `mark-${index}-${col}` : undefined}
              data-over={available !== undefined && qty > available ? 'true' : undefined}
              value={qty === 0 ? '' : String(qty)}
              onFocus={(e) => e.currentTarget.select()}
              onChange={(e) => {
                const parsed = parseQuantity(e.currentTarget.value);
                if (parsed !== null) onQuantity(index, size, parsed);
              }}
              onKeyDown={onKeyDown({ row: index, col })}
            />
            {mark ? (
              <Text id={`mark-${index}-${col}`} size="10px" c="red.9" maw={90} style={{ whiteSpace: 'normal' }} role="alert">
                {mark}
              </Text>
            ) : null}
          </Table.Td>
        );
      })}
      <Table.Td ta="right" ff="monospace" data-testid="row-quantity">
        {format.integer(rowQuantity(row))}
      </Table.Td>
      <Table.Td ta="right" p={2}>
        <NumberInput
          size="xs"
          w={100}
          hideControls
          decimalScale={2}
          // Written as the totals are, and typed either way: a comma or a
          // point both start the fraction.
          decimalSeparator={format.decimalSeparator}
          allowedDecimalSeparators={['.', ',']}
          min={0}
          aria-label={t('entry.grid.rowPrice', { color: colorLabel })}
          value={row.price ?? ''}
          error={belowMin ? t('entry.grid.belowMin') : undefined}
          onChange={(v) => onPrice(index, typeof v === 'number' ? v : v === '' ? null : Number(v))}
        />
      </Table.Td>
      <Table.Td ta="right" ff="monospace" data-testid="row-amount">
        {format.amount(rowAmount(row), currency)}
      </Table.Td>
      <Table.Td>
        <button type="button" className="row-remove" onClick={() => onRemoveRow(index)} aria-label={t('entry.grid.removeRow', { color: colorLabel })}>
          ×
        </button>
      </Table.Td>
    </Table.Tr>
  );
}
