import type { components } from '@/lib/api/schema';
import { ApiError } from '@/lib/api/errors';

export type StatementRow = components['schemas']['StatementHeader'];
export type StatementLine = components['schemas']['StatementDetail'];

// The document number the service gives the opening-balance row of each
// currency (its balance brought forward from before the range).
export const OPENING_DOCUMENT = 'Baslangic_devir';

// Two amounts the service summed in floating point are the same amount
// when they agree to the cent.
const same = (a: number, b: number) => Math.abs(a - b) < 0.005;
const net = (r: StatementRow) => r.borc - r.alacak;
// The balance before a movement, from its own running balance.
const balanceBefore = (r: StatementRow) => r.bakiye - net(r);

export interface CurrencySection {
  currency: string;
  opening: StatementRow | null;
  // In running-balance order: by date, and entries of one day in the order
  // their balances follow each other.
  movements: StatementRow[];
  // The range's own debits and credits (the opening row not counted).
  debit: number;
  credit: number;
  // The balance after the last movement, the opening balance without any.
  closing: number;
  // The opening row sums every earlier entry whatever its kind, while the
  // running balances start from the earlier entries of the chosen kinds
  // only; when some kinds are left out the two can differ.
  openingDiffers: boolean;
}

// Entries of one day, in the order in which each one's balance continues
// the one before. The service orders its rows by currency and date only
// (entries of one day come in no fixed order), while it runs the balance
// in the ERP's entry order; the balances themselves give that order back.
// When they do not chain, the service's order stays.
function chainDay(day: StatementRow[], before: number | null): StatementRow[] {
  if (day.length < 2) return day;
  let balance = before;
  if (balance === null || !day.some((r) => same(balanceBefore(r), balance!))) {
    // The day's first entry: the one whose balance before no other entry
    // of the day ends with.
    const head = day.find((r) => !day.some((o) => o !== r && same(o.bakiye, balanceBefore(r))));
    if (!head) return day;
    balance = balanceBefore(head);
  }
  const left = [...day];
  const out: StatementRow[] = [];
  while (left.length > 0) {
    const i = left.findIndex((r) => same(balanceBefore(r), balance!));
    if (i < 0) return [...out, ...left];
    const [next] = left.splice(i, 1) as [StatementRow];
    out.push(next);
    balance = next.bakiye;
  }
  return out;
}

// The answer of the statement route as the page shows it: one section per
// currency, in the service's order, each with its opening row first
// (which shares its date with the range's first day, and so may come after
// that day's entries), its movements and its totals. The running balances
// are the service's own.
export function arrangeStatement(rows: readonly StatementRow[] | null): CurrencySection[] {
  const byCurrency = new Map<string, StatementRow[]>();
  for (const r of rows ?? []) {
    const list = byCurrency.get(r.para_birimi);
    if (list) list.push(r);
    else byCurrency.set(r.para_birimi, [r]);
  }
  return [...byCurrency.entries()].map(([currency, list]) => {
    const opening = list.find((r) => r.belge_no === OPENING_DOCUMENT) ?? null;
    const dated = list.filter((r) => r !== opening);
    // Stable: the service's order within a day stays where balances cannot tell.
    dated.sort((a, b) => (a.belge_tarihi < b.belge_tarihi ? -1 : a.belge_tarihi > b.belge_tarihi ? 1 : 0));
    const movements: StatementRow[] = [];
    let before: number | null = opening ? opening.bakiye : null;
    for (let i = 0; i < dated.length; ) {
      let j = i + 1;
      while (j < dated.length && dated[j]!.belge_tarihi === dated[i]!.belge_tarihi) j++;
      const day = chainDay(dated.slice(i, j), before);
      movements.push(...day);
      before = day.at(-1)!.bakiye;
      i = j;
    }
    const first = movements[0];
    return {
      currency,
      opening,
      movements,
      debit: movements.reduce((sum, r) => sum + r.borc, 0),
      credit: movements.reduce((sum, r) => sum + r.alacak, 0),
      closing: movements.at(-1)?.bakiye ?? opening?.bakiye ?? 0,
      openingDiffers: first !== undefined && !same(balanceBefore(first), opening?.bakiye ?? 0),
    };
  });
}

// The invoice lines of an account by their document: a line's invoice
// number is the statement row's document number.
export function linesByDocument(lines: readonly StatementLine[] | null | undefined): Map<string, StatementLine[]> {
  const map = new Map<string, StatementLine[]>();
  for (const line of lines ?? []) {
    const list = map.get(line.belge_ref_numarasi);
    if (list) list.push(line);
    else map.set(line.belge_ref_numarasi, [line]);
  }
  return map;
}

// The account code as the statement route searches it: a 7-character code
// with a digit gets a blank after its third character (ABC1234 is ABC 1234
// in the ERP). The breakdown route takes its code unchanged, so it is sent
// in that form too, and both read the same account.
export function statementAccountCode(code: string): string {
  return code.length === 7 && /[0-9]/.test(code) ? `${code.slice(0, 3)} ${code.slice(3)}` : code;
}

// The foreign currencies of a statement, whose rate of today the page shows.
export function foreignCurrencies(sections: readonly CurrencySection[], local: string): string[] {
  return sections.map((s) => s.currency).filter((c) => c !== local);
}

// What a refused statement call was about, where the page has a sentence
// of its own for it: an account the caller's markets do not include (the
// service answers it as not found), or a date it could not read (it has
// no check of its own and answers with the database's complaint).
export type StatementRefusal = 'account' | 'date' | null;

export function statementRefusal(error: unknown): StatementRefusal {
  if (!(error instanceof ApiError)) return null;
  const detail = error.detail.toLocaleLowerCase('tr');
  if (error.status === 404 && detail.startsWith('cari bulunamadı')) return 'account';
  if ((error.status === 400 || error.status === 500) && /\b(date|datetime|tarih)\b/.test(detail)) return 'date';
  return null;
}
