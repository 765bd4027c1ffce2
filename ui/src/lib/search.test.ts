import { describe, expect, it } from 'vitest';
import { filterRows, foldRows, matches } from './search';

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

describe('a long list searched on the page', () => {
  const customers = [
    { code: 'IST 1003', name: 'BOĞAZİÇİ KONFEKSİYON', market: 'İSTANBUL' },
    { code: 'ANK 2001', name: 'ÇANKAYA ERKEK GİYİM', market: 'ANKARA' },
    { code: 'IZM 3001', name: 'EGE GİYİM PAZARLAMA', market: 'İZMİR' },
  ];
  const folded = foldRows(customers, (c) => `${c.code} ${c.name} ${c.market}`);
  it.each<[string, string[]]>([
    ['', ['IST 1003', 'ANK 2001', 'IZM 3001']],
    ['  ', ['IST 1003', 'ANK 2001', 'IZM 3001']],
    ['giyim', ['ANK 2001', 'IZM 3001']],
    ['izmir giyim', ['IZM 3001']],
    ['İSTANBUL', ['IST 1003']],
    ['istanbul', ['IST 1003']],
    ['cankaya', ['ANK 2001']],
    ['bursa', []],
  ])('"%s" → %j', (search, codes) => {
    expect(filterRows(folded, search).map((c) => c.code)).toEqual(codes);
  });
});
