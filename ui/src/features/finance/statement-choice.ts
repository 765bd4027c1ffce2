import { paths } from '@/config/paths';
import { parseTypedDate } from '@/lib/dates/parse-date';

// The transaction kinds of the ERP's account book (the first book
// attribute of an entry): sales invoice, sales return, collection, cheque,
// and the empty kind of the entries that carry none (transfers, openings).
// The statement lists only the kinds it is sent, so the empty one is a
// kind of its own here.
export const KINDS = ['SATIS', 'IADE', 'TAHSILAT', 'CEK', ''] as const;

export interface StatementChoice {
  account: string;
  from: string;
  to: string;
  kinds: string[];
}

export type QuickRange = 'month' | 'year' | 'last12';
export const QUICK_RANGES: readonly QuickRange[] = ['month', 'year', 'last12'];

const iso = (y: number, m: number, d: number) => `${String(y).padStart(4, '0')}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;

// Today as the user's own calendar has it (not the UTC day).
export function todayIso(now = new Date()): string {
  return iso(now.getFullYear(), now.getMonth() + 1, now.getDate());
}

// The quick ranges end today. Twelve months back start the day after the
// same day a year ago; a 29 February counts back to the 28th, so the range
// starts on 1 March.
export function quickRange(range: QuickRange, today: string): { from: string; to: string } {
  const [y, m, d] = today.split('-').map(Number) as [number, number, number];
  if (range === 'month') return { from: iso(y, m, 1), to: today };
  if (range === 'year') return { from: iso(y, 1, 1), to: today };
  const lastOfMonth = new Date(Date.UTC(y - 1, m, 0)).getUTCDate();
  const start = new Date(Date.UTC(y - 1, m - 1, Math.min(d, lastOfMonth) + 1));
  return { from: iso(start.getUTCFullYear(), start.getUTCMonth() + 1, start.getUTCDate()), to: today };
}

// The choice an address names. Without dates it is the last twelve
// months, without kinds every kind; kinds this page does not know are
// left out.
export function choiceFromSearch(params: URLSearchParams, today: string): StatementChoice {
  const range = quickRange('last12', today);
  const kinds = params.has('kind') ? KINDS.filter((k) => params.getAll('kind').includes(k)) : [...KINDS];
  return {
    account: (params.get('account') ?? '').trim(),
    from: params.get('from') ?? range.from,
    to: params.get('to') ?? range.to,
    kinds,
  };
}

export function hrefOfChoice(choice: StatementChoice): string {
  const every = KINDS.every((k) => choice.kinds.includes(k));
  return paths.finance.statements.getHref({ ...choice, kinds: every ? undefined : KINDS.filter((k) => choice.kinds.includes(k)) });
}

// What stops a choice from being sent, as translation keys by field.
export interface ChoiceProblems {
  account?: string;
  from?: string;
  to?: string;
  kinds?: string;
}

const isDay = (value: string) => /^\d{4}-\d{2}-\d{2}$/.test(value) && parseTypedDate(value) === value;

// Checked before sending: the service turns a date it cannot read into a
// database failure, and a range that ends before it starts into an empty
// statement that looks like an account without entries.
export function checkChoice(choice: StatementChoice): ChoiceProblems {
  const problems: ChoiceProblems = {};
  if (!choice.account) problems.account = 'finance.statement.checks.account';
  if (!isDay(choice.from)) problems.from = 'finance.statement.checks.date';
  if (!isDay(choice.to)) problems.to = 'finance.statement.checks.date';
  if (!problems.from && !problems.to && choice.from > choice.to) problems.to = 'finance.statement.checks.order';
  if (choice.kinds.length === 0) problems.kinds = 'finance.statement.checks.kinds';
  return problems;
}

export const hasProblems = (problems: ChoiceProblems) => Object.keys(problems).length > 0;

// The kinds as the documents take them. Both drop blank values, so the
// empty kind cannot be asked for beside the others; alone it is sent as no
// kind at all, which the documents read as the empty kind only.
export function documentKinds(kinds: readonly string[]): { kinds: string[]; withoutEmpty: boolean } {
  const named = kinds.filter((k) => k.trim() !== '');
  return { kinds: named, withoutEmpty: named.length > 0 && named.length < kinds.length };
}
