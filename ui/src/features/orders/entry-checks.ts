import type { DraftHeader } from './draft';
import { rowQuantity, type GridRow } from './grid';

// What the page checks before anything is sent: each field's message key,
// shown under the field.
export type EntryProblems = Partial<Record<'customer' | 'orderDate' | 'deliveryDate' | 'rate' | 'lines' | 'price', string>>;

export function isIsoDate(value: string): boolean {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(y, mo - 1, d));
  return date.getUTCFullYear() === y && date.getUTCMonth() === mo - 1 && date.getUTCDate() === d;
}

export function checkEntry(header: DraftHeader, rows: readonly GridRow[], localCurrency: string): EntryProblems {
  const problems: EntryProblems = {};
  if (!header.customerCode) problems.customer = 'entry.checks.customer';
  if (!isIsoDate(header.orderDate)) problems.orderDate = 'entry.checks.orderDate';
  if (!isIsoDate(header.deliveryDate)) problems.deliveryDate = 'entry.checks.deliveryDate';
  else if (isIsoDate(header.orderDate) && header.deliveryDate < header.orderDate) problems.deliveryDate = 'entry.checks.deliveryBeforeOrder';
  if (header.currency !== localCurrency && !(header.rate !== null && header.rate > 0)) problems.rate = 'entry.checks.rate';
  const filled = rows.filter((row) => rowQuantity(row) > 0);
  if (filled.length === 0) problems.lines = 'entry.checks.lines';
  else if (filled.some((row) => !(row.price !== null && row.price > 0))) problems.price = 'entry.checks.price';
  return problems;
}
