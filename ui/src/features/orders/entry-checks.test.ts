import { describe, expect, it } from 'vitest';
import type { DraftHeader } from './draft';
import { checkEntry, type EntryProblems } from './entry-checks';
import type { GridRow } from './grid';

const header: DraftHeader = { customerCode: 'IST 1003', customerType: 3, customerName: 'B', orderDate: '2027-01-04', deliveryDate: '2027-03-01', currency: 'USD', rate: 42.6, description: '', vatRate: 10 };
const row: GridRow = { key: 'A|BYZ|', itemCode: 'A', colorCode: 'BYZ', colorDescription: '', dim2: '', sizes: ['S'], qty: { S: 2 }, price: 18.5 };

describe('checks before sending', () => {
  it.each<[string, Partial<DraftHeader>, GridRow[], EntryProblems]>([
    ['a complete order', {}, [row], {}],
    ['no customer', { customerCode: '' }, [row], { customer: 'entry.checks.customer' }],
    ['no order date', { orderDate: '' }, [row], { orderDate: 'entry.checks.orderDate' }],
    ['a day that does not exist', { orderDate: '2027-02-30' }, [row], { orderDate: 'entry.checks.orderDate' }],
    ['no delivery date', { deliveryDate: '' }, [row], { deliveryDate: 'entry.checks.deliveryDate' }],
    ['delivery before the order', { deliveryDate: '2027-01-03' }, [row], { deliveryDate: 'entry.checks.deliveryBeforeOrder' }],
    ['delivery on the order day', { deliveryDate: '2027-01-04' }, [row], {}],
    ['a foreign currency without its rate', { rate: null }, [row], { rate: 'entry.checks.rate' }],
    ['the lira needs no rate', { currency: 'TRY', rate: null }, [row], {}],
    ['no quantity anywhere', {}, [{ ...row, qty: { S: 0 } }], { lines: 'entry.checks.lines' }],
    ['a filled row without a price', {}, [{ ...row, price: null }], { price: 'entry.checks.price' }],
    ['an empty row without a price is fine', {}, [row, { ...row, key: 'x', qty: {}, price: null }], {}],
  ])('%s', (_name, patch, rows, problems) => {
    expect(checkEntry({ ...header, ...patch }, rows, 'TRY')).toEqual(problems);
  });
});
