import type { components } from '@/lib/api/schema';

export type OrderLineInput = components['schemas']['OrderDetailInput'];
export type OrderLine = components['schemas']['OrderDetail'];

// One row of the order grid: a model in one colour (and second colour),
// with a quantity per size. The sizes are those of the colour, in size
// order; stock and list price are read live and are not part of the row.
export interface GridRow {
  key: string;
  itemCode: string;
  colorCode: string;
  colorDescription: string;
  dim2: string;
  sizes: string[];
  qty: Record<string, number>;
  price: number | null;
}

// Letter sizes in the order they are worn; numbers by value; any other
// size after them in the order it came.
const LETTER_SIZES = ['XXXS', '3XS', 'XXS', '2XS', 'XS', 'S', 'M', 'L', 'XL', 'XXL', '2XL', 'XXXL', '3XL', '4XL', '5XL', '6XL'];

function sizeRank(size: string): [number, number] {
  const s = size.trim().toUpperCase();
  const letter = LETTER_SIZES.indexOf(s);
  if (letter >= 0) return [0, letter];
  const number = /^(\d+(?:[.,]\d+)?)\s*(CM|Y|YAS|YAŞ)?$/.exec(s);
  if (number?.[1]) return [1, Number(number[1].replace(',', '.'))];
  if (s === 'STD') return [2, 0];
  return [3, 0];
}

export function sortSizes(sizes: readonly string[]): string[] {
  const unique = [...new Set(sizes)];
  return unique
    .map((size, index) => ({ size, index, rank: sizeRank(size) }))
    .sort((a, b) => a.rank[0] - b.rank[0] || a.rank[1] - b.rank[1] || a.index - b.index)
    .map((e) => e.size);
}

// What the user typed in a cell: a whole number of pieces; empty is none.
// Anything else is refused (null) and the cell keeps its quantity.
export function parseQuantity(text: string): number | null {
  const t = text.trim();
  if (t === '') return 0;
  if (!/^\d{1,6}$/.test(t)) return null;
  return Number(t);
}

const round2 = (n: number) => Math.round((n + Number.EPSILON) * 100) / 100;

export function rowQuantity(row: GridRow): number {
  return row.sizes.reduce((sum, size) => sum + (row.qty[size] ?? 0), 0);
}

export function rowAmount(row: GridRow): number {
  return round2(rowQuantity(row) * (row.price ?? 0));
}

export interface Totals {
  quantity: number;
  amount: number;
  vat: number;
  total: number;
}

export function orderTotals(rows: readonly GridRow[], vatRate: number): Totals {
  const quantity = rows.reduce((sum, row) => sum + rowQuantity(row), 0);
  const amount = round2(rows.reduce((sum, row) => sum + rowAmount(row), 0));
  const vat = round2((amount * vatRate) / 100);
  return { quantity, amount, vat, total: round2(amount + vat) };
}

// The variant a cell stands for, as the service tells two lines apart.
export function comboKey(itemCode: string, colorCode: string, size: string, dim2: string): string {
  return [itemCode, colorCode, size, dim2].map((p) => p.trim().toUpperCase()).join('||');
}

export function rowKey(itemCode: string, colorCode: string, dim2: string): string {
  return [itemCode, colorCode, dim2].join('|');
}

// The client key of a cell's line, read back from a refusal.
export function cellKey(row: Pick<GridRow, 'key'>, size: string): string {
  return `${row.key}|${size}`;
}

export function splitCellKey(key: string): { rowKey: string; size: string } | null {
  const at = key.lastIndexOf('|');
  return at <= 0 ? null : { rowKey: key.slice(0, at), size: key.slice(at + 1) };
}

export interface LineDefaults {
  currency: string;
  vatRate: number;
  deliveryDate: string;
}

// Every cell with a quantity is one line, in grid order.
export function newLines(rows: readonly GridRow[], d: LineDefaults): OrderLineInput[] {
  const lines: OrderLineInput[] = [];
  for (const row of rows) {
    for (const size of row.sizes) {
      const qty = row.qty[size] ?? 0;
      if (qty <= 0) continue;
      lines.push({
        clientKey: cellKey(row, size),
        SortOrder: lines.length + 1,
        ItemTypeCode: 1,
        ItemCode: row.itemCode,
        ColorCode: row.colorCode,
        ItemDim1Code: size,
        ItemDim2Code: row.dim2,
        Qty1: qty,
        Price: row.price ?? 0,
        VatRate: d.vatRate,
        DocCurrencyCode: d.currency,
        DeliveryDate: `${d.deliveryDate} 00:00:00`,
        LineDescription: '',
      });
    }
  }
  return lines;
}

// The grid of a stored order: one row per model, colour and second colour,
// in the order the lines come.
export function rowsFromLines(lines: readonly OrderLine[]): GridRow[] {
  const rows = new Map<string, GridRow>();
  for (const line of lines) {
    const key = rowKey(line.ItemCode, line.ColorCode, line.ItemDim2Code);
    let row = rows.get(key);
    if (!row) {
      row = { key, itemCode: line.ItemCode, colorCode: line.ColorCode, colorDescription: '', dim2: line.ItemDim2Code, sizes: [], qty: {}, price: line.Price };
      rows.set(key, row);
    }
    row.sizes.push(line.ItemDim1Code);
    row.qty[line.ItemDim1Code] = (row.qty[line.ItemDim1Code] ?? 0) + line.Qty1;
  }
  return [...rows.values()].map((row) => ({ ...row, sizes: sortSizes(row.sizes) }));
}

// The lines of a stored order sent back whole: a line whose cell is
// unchanged goes back exactly as it was read, a changed quantity or price
// changes only that, an emptied cell is left out (the service deletes it)
// and a newly filled cell is a new line.
export function updatedLines(stored: readonly OrderLine[], rows: readonly GridRow[], d: LineDefaults): OrderLineInput[] {
  const byKey = new Map(rows.map((row) => [row.key, row]));
  const before = new Map(rowsFromLines(stored).map((row) => [row.key, row]));
  const groups = new Map<string, OrderLine[]>();
  for (const line of stored) {
    const combo = comboKey(line.ItemCode, line.ColorCode, line.ItemDim1Code, line.ItemDim2Code);
    groups.set(combo, [...(groups.get(combo) ?? []), line]);
  }
  const lines: OrderLineInput[] = [];
  for (const group of groups.values()) {
    const first = group[0]!;
    const key = rowKey(first.ItemCode, first.ColorCode, first.ItemDim2Code);
    const row = byKey.get(key);
    const was = before.get(key);
    const qty = row?.qty[first.ItemDim1Code] ?? 0;
    if (!row || qty <= 0) continue;
    const priceChanged = row.price !== null && row.price !== was?.price;
    const storedQty = group.reduce((sum, l) => sum + l.Qty1, 0);
    if (qty === storedQty && !priceChanged) {
      lines.push(...group);
    } else {
      // A variant stored on several lines: the first takes the change; when
      // the new quantity is below what the others hold, the first alone stays.
      const price = priceChanged ? (row.price ?? first.Price) : first.Price;
      const others = storedQty - first.Qty1;
      if (qty > others) {
        lines.push({ ...first, Qty1: qty - others, Price: price });
        lines.push(...group.slice(1).map((l) => (priceChanged ? { ...l, Price: price } : l)));
      } else {
        lines.push({ ...first, Qty1: qty, Price: price });
      }
    }
  }
  let sort = stored.reduce((max, l) => Math.max(max, l.SortOrder), 0);
  for (const line of newLines(rows, d)) {
    const combo = comboKey(line.ItemCode ?? '', line.ColorCode ?? '', line.ItemDim1Code ?? '', line.ItemDim2Code ?? '');
    if (groups.has(combo)) continue;
    sort += 1;
    lines.push({ ...line, SortOrder: sort });
  }
  return lines;
}

// Keyboard moves on the grid. `widths` holds the number of size cells of
// each row. Tab and Enter go on to the next cell and wrap to the next row;
// the arrows move within a row and across rows keeping the column where the
// row has it. Null: the move leaves the grid (the browser's own Tab then).
export interface Cell {
  row: number;
  col: number;
}

export type MoveKey = 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown' | 'Tab' | 'ShiftTab' | 'Enter' | 'Home' | 'End';

export function moveCell(at: Cell, key: MoveKey, widths: readonly number[]): Cell | null {
  const width = (r: number) => widths[r] ?? 0;
  const clamp = (r: number, c: number): Cell => ({ row: r, col: Math.min(c, width(r) - 1) });
  const rowsWithCells = (from: number, step: number) => {
    for (let r = from; r >= 0 && r < widths.length; r += step) if (width(r) > 0) return r;
    return -1;
  };
  switch (key) {
    case 'ArrowRight':
      return at.col + 1 < width(at.row) ? { row: at.row, col: at.col + 1 } : at;
    case 'ArrowLeft':
      return at.col > 0 ? { row: at.row, col: at.col - 1 } : at;
    case 'Home':
      return { row: at.row, col: 0 };
    case 'End':
      return { row: at.row, col: width(at.row) - 1 };
    case 'ArrowDown': {
      const r = rowsWithCells(at.row + 1, 1);
      return r < 0 ? at : clamp(r, at.col);
    }
    case 'ArrowUp': {
      const r = rowsWithCells(at.row - 1, -1);
      return r < 0 ? at : clamp(r, at.col);
    }
    case 'Tab':
    case 'Enter': {
      if (at.col + 1 < width(at.row)) return { row: at.row, col: at.col + 1 };
      const r = rowsWithCells(at.row + 1, 1);
      return r < 0 ? null : { row: r, col: 0 };
    }
    case 'ShiftTab': {
      if (at.col > 0) return { row: at.row, col: at.col - 1 };
      const r = rowsWithCells(at.row - 1, -1);
      return r < 0 ? null : { row: r, col: width(r) - 1 };
    }
  }
}
