import { describe, expect, it } from 'vitest';
import { ApiError } from '@/lib/api/errors';
import { OPENING_DOCUMENT, arrangeStatement, linesByDocument, statementAccountCode, statementRefusal, type StatementLine, type StatementRow } from './statement';

function row(belge_no: string, belge_tarihi: string, borc: number, alacak: number, bakiye: number, para_birimi = 'TRY'): StatementRow {
  return {
    parislemler: belge_no === OPENING_DOCUMENT ? 'SATIS,TAHSILAT' : 'SATIS',
    cari_kod: 'IST 1002',
    cari_isim: 'KARACA GİYİM A.Ş.',
    belge_tarihi,
    vade_tarihi: belge_tarihi,
    belge_no,
    islem_tipi: belge_no === OPENING_DOCUMENT ? 'Devir' : 'Invoice',
    aciklama: '',
    para_birimi,
    borc,
    alacak,
    bakiye,
  };
}

const documents = (rows: StatementRow[]) => rows.map((r) => r.belge_no);

describe('a statement as the page shows it', () => {
  it('keeps one section per currency in the order of the answer, the opening row first', () => {
    const [tl, usd] = arrangeStatement([
      // An entry on the first day comes before the opening row, as the
      // service may order them.
      row('A1', '2026-01-05', 100, 0, 1100),
      row(OPENING_DOCUMENT, '2026-01-05', 5000, 4000, 1000),
      row('A2', '2026-02-01', 0, 300, 800),
      row('U1', '2026-01-10', 50, 0, 50, 'USD'),
    ]);
    expect(tl!.currency).toBe('TRY');
    expect(tl!.opening?.bakiye).toBe(1000);
    expect(documents(tl!.movements)).toEqual(['A1', 'A2']);
    // The range's own debits and credits; the closing balance is the last one's.
    expect([tl!.debit, tl!.credit, tl!.closing, tl!.openingDiffers]).toEqual([100, 300, 800, false]);
    expect(usd!.opening).toBeNull();
    expect([usd!.debit, usd!.credit, usd!.closing, usd!.openingDiffers]).toEqual([50, 0, 50, false]);
  });

  it.each<[string, StatementRow[], string[]]>([
    [
      'entries of one day follow their running balance, whatever order they came in',
      [
        row(OPENING_DOCUMENT, '2026-01-01', 0, 0, 0),
        row('C', '2026-03-01', 0, 40, 60),
        row('A', '2026-03-01', 100, 0, 100),
        row('D', '2026-03-02', 5, 0, 65),
      ],
      ['A', 'C', 'D'],
    ],
    [
      'a day at the start with no opening row starts from the entry no other ends at',
      [row('B', '2026-03-01', 10, 0, 30), row('C', '2026-03-01', 0, 5, 25), row('A', '2026-03-01', 20, 0, 20)],
      ['A', 'B', 'C'],
    ],
    [
      'a day whose balances do not chain keeps the order of the answer',
      [row('B', '2026-03-01', 10, 0, 999), row('A', '2026-03-01', 20, 0, 555)],
      ['B', 'A'],
    ],
    [
      'amounts summed in floating point chain to the cent',
      [row(OPENING_DOCUMENT, '2026-01-01', 0.1, 0, 0.1), row('B', '2026-03-01', 0.2, 0, 0.30000000000000004 + 0.2), row('A', '2026-03-01', 0.2, 0, 0.30000000000000004)],
      ['A', 'B'],
    ],
  ])('%s', (_, rows, order) => {
    expect(documents(arrangeStatement(rows)[0]!.movements)).toEqual(order);
  });

  it('says when the opening row is not where the running balance starts (kinds left out)', () => {
    // Opening of every kind 253296; the chosen kind's entries before the
    // range came to 602932, where the running balance starts.
    const [section] = arrangeStatement([row(OPENING_DOCUMENT, '2026-01-05', 602932, 349636, 253296), row('A', '2026-01-16', 77869, 0, 680801)]);
    expect(section!.openingDiffers).toBe(true);
    expect(section!.closing).toBe(680801);
  });

  it('with only opening rows closes at the opening balance', () => {
    const [section] = arrangeStatement([row(OPENING_DOCUMENT, '2030-01-01', 10, 4, 6)]);
    expect([section!.movements.length, section!.debit, section!.credit, section!.closing, section!.openingDiffers]).toEqual([0, 0, 0, 6, false]);
  });

  it('of no rows at all (the service answers null) has no section', () => {
    expect(arrangeStatement(null)).toEqual([]);
  });
});

describe('the invoice lines of a statement row', () => {
  it('are found by the row’s document number', () => {
    const line = (belge_ref_numarasi: string, urun_kodu: string): StatementLine => ({
      belge_tarihi: '2026-01-16',
      belge_ref_numarasi,
      urun_ana_grubu: '',
      urun_alt_grubu: '',
      yetiskin_garson: '',
      fit: '',
      icerik: '',
      urun_kodu,
      urun_rengi: '',
      toplam_adet: 1,
      toplam_fiyat: 1,
      toplam_tutar: 1,
    });
    const map = linesByDocument([line('F1', 'X'), line('F2', 'Y'), line('F1', 'Z')]);
    expect(map.get('F1')?.map((l) => l.urun_kodu)).toEqual(['X', 'Z']);
    expect(map.get('F3')).toBeUndefined();
    expect(linesByDocument(null).size).toBe(0);
  });
});

describe('the account code both statement routes search', () => {
  it.each([
    ['IST1002', 'IST 1002'],
    ['IST 1002', 'IST 1002'],
    ['ABCDEFG', 'ABCDEFG'],
    ['ABCD1234', 'ABCD1234'],
  ])('%s → %s', (code, searched) => {
    expect(statementAccountCode(code)).toBe(searched);
  });
});

describe('what a refused statement was about', () => {
  it.each<[string, unknown, string | null]>([
    ['another market’s account', new ApiError(404, 'Cari bulunamadı: IZM 3001'), 'account'],
    ['a date PostgreSQL cannot read', new ApiError(500, 'Error fetching statements: MSSQL query error: date/time field value out of range: "2026-02-30"'), 'date'],
    ['a text that is no date', new ApiError(500, 'Error fetching statements: MSSQL query error: invalid input syntax for type date: "abc"'), 'date'],
    [
      'a date SQL Server cannot convert',
      new ApiError(500, 'Error fetching statements: MSSQL query error: Conversion failed when converting date and/or time from character string.'),
      'date',
    ],
    ['another database failure', new ApiError(500, 'Error fetching statements: MSSQL query error: connection reset'), null],
    ['a refusal of the route', new ApiError(403, 'forbidden'), null],
    ['another not-found', new ApiError(404, '404 page not found'), null],
    ['no answer at all', new TypeError('Failed to fetch'), null],
  ])('%s', (_, error, refusal) => {
    expect(statementRefusal(error)).toBe(refusal);
  });
});
