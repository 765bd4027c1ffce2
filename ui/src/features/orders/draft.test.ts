import { describe, expect, it } from 'vitest';
import { clearDraft, draftKey, loadDraft, saveDraft, type Draft, type StorageLike } from './draft';

function memory(): StorageLike & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return { data, getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v), removeItem: (k) => void data.delete(k) };
}

const draft: Draft = {
  version: 1,
  header: { customerCode: 'IST 1003', customerType: 3, customerName: 'B', orderDate: '2027-01-04', deliveryDate: '2027-03-01', currency: 'USD', rate: 42.6, description: 'd', vatRate: 10 },
  rows: [{ key: 'A|BYZ|', itemCode: 'A', colorCode: 'BYZ', colorDescription: 'BEYAZ', dim2: '', sizes: ['S', 'M'], qty: { S: 4 }, price: 18.5 }],
};

describe('drafts', () => {
  it('are kept per user and per order', () => {
    expect(new Set([draftKey(1, null), draftKey(2, null), draftKey(1, 'o-1'), draftKey(1, 'o-2')]).size).toBe(4);
  });

  it('come back as they were saved, and are gone once cleared', () => {
    const s = memory();
    const key = draftKey(7, null);
    expect(saveDraft(s, key, draft)).toBe(true);
    expect(loadDraft(s, key)).toEqual(draft);
    expect(loadDraft(s, draftKey(8, null))).toBeNull();
    clearDraft(s, key);
    expect(loadDraft(s, key)).toBeNull();
  });

  it.each([
    ['not JSON', '{'],
    ['another version', JSON.stringify({ ...draft, version: 2 })],
    ['no rows', JSON.stringify({ ...draft, rows: 'x' })],
    ['a negative quantity', JSON.stringify({ ...draft, rows: [{ ...draft.rows[0], qty: { S: -1 } }] })],
    ['a row without sizes', JSON.stringify({ ...draft, rows: [{ ...draft.rows[0], sizes: undefined }] })],
  ])('one that cannot be read (%s) is no draft', (_name, raw) => {
    const s = memory();
    s.setItem('k', raw);
    expect(loadDraft(s, 'k')).toBeNull();
  });

  it('a full or refused storage loses the draft quietly', () => {
    const full: StorageLike = { getItem: () => null, removeItem: () => undefined, setItem: () => { throw new DOMException('full', 'QuotaExceededError'); } };
    expect(saveDraft(full, 'k', draft)).toBe(false);
    expect(saveDraft(undefined, 'k', draft)).toBe(false);
  });
});
