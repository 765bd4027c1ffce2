import type { GridRow } from './grid';

// What the user has typed for an order, kept in the browser's storage per
// user (and per order when an existing one is edited) until it is saved or
// discarded: a refusal, a lost connection, an expired session or a reload
// loses nothing. Only order data is kept here, never a token.
export interface DraftHeader {
  customerCode: string;
  customerType: number;
  customerName: string;
  orderDate: string;
  deliveryDate: string;
  currency: string;
  rate: number | null;
  description: string;
  vatRate: number;
}

export interface Draft {
  version: 1;
  header: DraftHeader;
  rows: GridRow[];
}

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export function draftKey(userId: number, orderId: string | null): string {
  return `korvel-order-draft:${userId}:${orderId ?? 'new'}`;
}

function isRow(value: unknown): value is GridRow {
  if (!value || typeof value !== 'object') return false;
  const r = value as Record<string, unknown>;
  return (
    typeof r.key === 'string' &&
    typeof r.itemCode === 'string' &&
    typeof r.colorCode === 'string' &&
    typeof r.dim2 === 'string' &&
    Array.isArray(r.sizes) &&
    r.sizes.every((s) => typeof s === 'string') &&
    !!r.qty &&
    typeof r.qty === 'object' &&
    Object.values(r.qty).every((q) => typeof q === 'number' && Number.isFinite(q) && q >= 0) &&
    (r.price === null || typeof r.price === 'number')
  );
}

// A stored draft, or null when there is none or it cannot be read (an
// older shape, a hand-edited value): a broken draft never breaks the page.
export function loadDraft(storage: StorageLike | undefined, key: string): Draft | null {
  try {
    const raw = storage?.getItem(key);
    if (!raw) return null;
    const value = JSON.parse(raw) as Partial<Draft>;
    if (value.version !== 1 || !value.header || typeof value.header !== 'object' || !Array.isArray(value.rows)) return null;
    if (!value.rows.every(isRow)) return null;
    return { version: 1, header: value.header, rows: value.rows.map((r) => ({ ...r, colorDescription: r.colorDescription ?? '' })) };
  } catch {
    return null;
  }
}

export function saveDraft(storage: StorageLike | undefined, key: string, draft: Draft): boolean {
  try {
    storage?.setItem(key, JSON.stringify(draft));
    return storage !== undefined;
  } catch {
    // storage full or switched off: the draft lasts for this page only
    return false;
  }
}

export function clearDraft(storage: StorageLike | undefined, key: string): void {
  try {
    storage?.removeItem(key);
  } catch {
    // nothing to clear
  }
}

// Whether anything worth keeping has been typed.
export function isEmptyDraft(draft: Draft): boolean {
  return !draft.header.customerCode && !draft.header.description && draft.rows.length === 0;
}
