import { describe, expect, it } from 'vitest';
import { matches } from './search';

describe('customer and model search', () => {
  it.each<[string, string, boolean]>([
    ['IST 1003 — BOĞAZİÇİ KONFEKSİYON', 'boğaziçi', true],
    ['IST 1003 — BOĞAZİÇİ KONFEKSİYON', 'bogazici', true],
    ['IST 1003 — BOĞAZİÇİ KONFEKSİYON', 'ist 1003', true],
    ['IST 1003 — BOĞAZİÇİ KONFEKSİYON', 'konfeksiyon ist', true],
    ['ANK 2001 — ÇANKAYA ERKEK GİYİM', 'ıst', false],
    ['ANK 2001 — ÇANKAYA ERKEK GİYİM', 'çankaya giyim', true],
    ['VR25Y-GML-001', 'gml-001', true],
    ['VR25Y-GML-001', 'gml-002', false],
  ])('%s / %s', (label, search, expected) => {
    expect(matches(label, search)).toBe(expected);
  });
});
