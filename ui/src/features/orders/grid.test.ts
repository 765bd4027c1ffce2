import { describe, expect, it } from 'vitest';
import {
  moveCell,
  newLines,
  orderTotals,
  parseQuantity,
  rowsFromLines,
  sortSizes,
  splitCellKey,
  updatedLines,
  type Cell,
  type GridRow,
  type MoveKey,
  type OrderLine,
} from './grid';

const row = (key: string, sizes: string[], qty: Record<string, number>, price: number | null = 10): GridRow => {
  const [itemCode = '', colorCode = '', dim2 = ''] = key.split('|');
  return { key, itemCode, colorCode, colorDescription: '', dim2, sizes, qty, price };
};

describe('size order', () => {
  it.each([
    ['letters as worn', ['L', 'M', 'S', 'XL', 'XS', 'XXL'], ['XS', 'S', 'M', 'L', 'XL', 'XXL']],
    ['numbers by value, not as text', ['10', '12', '14', '2', '4', '6', '8'], ['2', '4', '6', '8', '10', '12', '14']],
    ['lengths with a unit', ['100CM', '110CM', '90CM'], ['90CM', '100CM', '110CM']],
    ['unknown sizes after, in the order they came', ['ZZ', 'M', 'AA', 'S'], ['S', 'M', 'ZZ', 'AA']],
    ['a size named twice once', ['M', 'S', 'M'], ['S', 'M']],
    ['the one standard size', ['STD'], ['STD']],
  ])('%s', (_name, input, sorted) => {
    expect(sortSizes(input)).toEqual(sorted);
  });
});

describe('a typed quantity', () => {
  it.each<[string, number | null]>([
    ['12', 12],
    [' 7 ', 7],
    ['', 0],
    ['0', 0],
    ['-3', null],
    ['2.5', null],
    ['1e3', null],
    ['abc', null],
    ['1234567', null],
  ])('%j reads as %j', (text, qty) => {
    expect(parseQuantity(text)).toBe(qty);
  });
});

describe('totals', () => {
  it('adds the rows and the VAT, rounded to cents', () => {
    const rows = [row('A|BYZ|', ['S', 'M'], { S: 3, M: 4 }, 18.35), row('A|LCV|', ['S'], { S: 1 }, 0.1), row('B||', ['STD'], {}, null)];
    expect(orderTotals(rows, 10)).toEqual({ quantity: 8, amount: 128.55, vat: 12.86, total: 141.41 });
  });

  it('counts only the sizes of the row (a quantity of a size no longer offered is not ordered)', () => {
    expect(orderTotals([row('A|BYZ|', ['S'], { S: 2, XXXL: 5 })], 0)).toEqual({ quantity: 2, amount: 20, vat: 0, total: 20 });
  });
});

describe('the lines of a new order', () => {
  it('makes one line per filled cell in grid order, keyed by its cell', () => {
    const lines = newLines([row('A|LCV|BYZ', ['S', 'M', 'L'], { S: 2, M: 0, L: 5 }, 12.5), row('B|BYZ|', ['M'], { M: 1 })], {
      currency: 'USD',
      vatRate: 10,
      deliveryDate: '2027-03-01',
    });
    expect(lines.map((l) => [l.clientKey, l.SortOrder, l.ItemCode, l.ColorCode, l.ItemDim1Code, l.ItemDim2Code, l.Qty1, l.Price])).toEqual([
      ['A|LCV|BYZ|S', 1, 'A', 'LCV', 'S', 'BYZ', 2, 12.5],
      ['A|LCV|BYZ|L', 2, 'A', 'LCV', 'L', 'BYZ', 5, 12.5],
      ['B|BYZ||M', 3, 'B', 'BYZ', 'M', '', 1, 10],
    ]);
    expect(lines[0]).toMatchObject({ DocCurrencyCode: 'USD', VatRate: 10, DeliveryDate: '2027-03-01 00:00:00', ItemTypeCode: 1 });
    expect(splitCellKey(lines[0]!.clientKey!)).toEqual({ rowKey: 'A|LCV|BYZ', size: 'S' });
  });
});

// A stored line as the service reads it (only what the grid looks at).
const stored = (id: string, color: string, size: string, qty: number, sort: number, extra: Partial<OrderLine> = {}) =>
  ({ OrderLineID: id, SortOrder: sort, ItemCode: 'A', ColorCode: color, ItemDim1Code: size, ItemDim2Code: '', Qty1: qty, Price: 10, LineDescription: 'x', ...extra }) as OrderLine;

describe('sending a stored order back', () => {
  const lines = [stored('l1', 'BYZ', 'M', 6, 1), stored('l2', 'BYZ', 'S', 4, 2), stored('l3', 'LCV', 'M', 2, 3)];
  const d = { currency: 'TRY', vatRate: 10, deliveryDate: '2027-01-15' };
  const edit = (change: (rows: GridRow[]) => GridRow[]) => updatedLines(lines, change(rowsFromLines(lines)), d);

  it('reads the lines into rows by colour with sizes in order', () => {
    expect(rowsFromLines(lines).map((r) => [r.key, r.sizes, r.qty])).toEqual([
      ['A|BYZ|', ['S', 'M'], { M: 6, S: 4 }],
      ['A|LCV|', ['M'], { M: 2 }],
    ]);
  });

  it('sends every line exactly as read when nothing changed', () => {
    const sent = edit((rows) => rows);
    expect(sent).toHaveLength(3);
    sent.forEach((line, i) => expect(line).toBe(lines[i]));
  });

  it.each<[string, (rows: GridRow[]) => GridRow[], (string | number | undefined)[][]]>([
    ['one quantity changed: only that line', (rows) => rows.map((r, i) => (i === 0 ? { ...r, qty: { ...r.qty, M: 9 } } : r)), [['l1', 9], ['l2', 4], ['l3', 2]]],
    ['a cell emptied: its line is left out', (rows) => rows.map((r, i) => (i === 0 ? { ...r, qty: { ...r.qty, S: 0 } } : r)), [['l1', 6], ['l3', 2]]],
    ['a row removed: its lines are left out', (rows) => rows.slice(0, 1), [['l1', 6], ['l2', 4]]],
    [
      'a new size filled: a new line after the stored ones',
      (rows) => rows.map((r, i) => (i === 1 ? { ...r, sizes: ['S', 'M'], qty: { ...r.qty, S: 5 } } : r)),
      [['l1', 6], ['l2', 4], ['l3', 2], [undefined, 5]],
    ],
  ])('%s', (_name, change, expected) => {
    const sent = edit(change);
    expect(sent.map((l) => [l.OrderLineID, l.Qty1])).toEqual(expected);
    for (const line of sent) {
      const before = lines.find((l) => l.OrderLineID === line.OrderLineID);
      if (before && before.Qty1 === line.Qty1) expect(line).toBe(before);
    }
  });

  it('gives a new line the next sort order and its cell key', () => {
    const sent = edit((rows) => [...rows, { ...rows[1]!, key: 'A|MAV|', colorCode: 'MAV', qty: { M: 1 } }]);
    expect(sent[3]).toMatchObject({ SortOrder: 4, clientKey: 'A|MAV||M', ColorCode: 'MAV', Qty1: 1, DeliveryDate: '2027-01-15 00:00:00' });
  });

  it('changes the price of every line of a row whose price was changed, and nothing else', () => {
    const sent = edit((rows) => rows.map((r, i) => (i === 0 ? { ...r, price: 12 } : r)));
    expect(sent.map((l) => [l.OrderLineID, l.Qty1, l.Price, l.LineDescription])).toEqual([
      ['l1', 6, 12, 'x'],
      ['l2', 4, 12, 'x'],
      ['l3', 2, 10, 'x'],
    ]);
  });
});

describe('a variant stored on two lines', () => {
  const lines = [stored('l1', 'BYZ', 'M', 6, 1), stored('l2', 'BYZ', 'M', 4, 2)];
  const d = { currency: 'TRY', vatRate: 10, deliveryDate: '2027-01-15' };
  const withM = (qty: number) => updatedLines(lines, rowsFromLines(lines).map((r) => ({ ...r, qty: { M: qty } })), d);

  it.each<[string, number, [string | undefined, number][]]>([
    ['shows their sum and sends both as read when unchanged', 10, [['l1', 6], ['l2', 4]]],
    ['puts a raise on the first', 15, [['l1', 11], ['l2', 4]]],
    ['keeps the first alone when the new quantity is below the second', 3, [['l1', 3]]],
  ])('%s', (_name, qty, expected) => {
    expect(rowsFromLines(lines)[0]!.qty).toEqual({ M: 10 });
    expect(withM(qty).map((l) => [l.OrderLineID, l.Qty1])).toEqual(expected);
  });
});

describe('keyboard moves', () => {
  // Three rows: 3 sizes, 2 sizes, 3 sizes.
  const widths = [3, 2, 3];
  it.each<[string, Cell, MoveKey, Cell | null]>([
    ['right within the row', { row: 0, col: 0 }, 'ArrowRight', { row: 0, col: 1 }],
    ['right stops at the row end', { row: 0, col: 2 }, 'ArrowRight', { row: 0, col: 2 }],
    ['left stops at the row start', { row: 1, col: 0 }, 'ArrowLeft', { row: 1, col: 0 }],
    ['down keeps the column', { row: 0, col: 1 }, 'ArrowDown', { row: 1, col: 1 }],
    ['down into a shorter row takes its last size', { row: 0, col: 2 }, 'ArrowDown', { row: 1, col: 1 }],
    ['down from the last row stays', { row: 2, col: 1 }, 'ArrowDown', { row: 2, col: 1 }],
    ['up from the first row stays', { row: 0, col: 1 }, 'ArrowUp', { row: 0, col: 1 }],
    ['up keeps the column', { row: 2, col: 0 }, 'ArrowUp', { row: 1, col: 0 }],
    ['Tab to the next size', { row: 1, col: 0 }, 'Tab', { row: 1, col: 1 }],
    ['Tab at a row end wraps to the next row', { row: 1, col: 1 }, 'Tab', { row: 2, col: 0 }],
    ['Enter moves as Tab does', { row: 0, col: 2 }, 'Enter', { row: 1, col: 0 }],
    ['Tab past the last cell leaves the grid', { row: 2, col: 2 }, 'Tab', null],
    ['Shift+Tab at a row start goes to the end of the row above', { row: 2, col: 0 }, 'ShiftTab', { row: 1, col: 1 }],
    ['Shift+Tab before the first cell leaves the grid', { row: 0, col: 0 }, 'ShiftTab', null],
    ['Home and End', { row: 2, col: 1 }, 'End', { row: 2, col: 2 }],
  ])('%s', (_name, at, key, to) => {
    expect(moveCell(at, key, widths)).toEqual(to);
  });

  it('skips a row without sizes', () => {
    expect(moveCell({ row: 0, col: 1 }, 'ArrowDown', [2, 0, 2])).toEqual({ row: 2, col: 1 });
    expect(moveCell({ row: 0, col: 1 }, 'Tab', [2, 0, 2])).toEqual({ row: 2, col: 0 });
  });
});
