import { describe, expect, it } from 'vitest';
import { KINDS, checkChoice, choiceFromSearch, documentKinds, hrefOfChoice, quickRange, type QuickRange, type StatementChoice } from './statement-choice';

const query = (href: string) => new URLSearchParams(href.split('?')[1] ?? '');

describe('quick ranges end today', () => {
  it.each<[QuickRange, string, string]>([
    ['month', '2027-01-04', '2027-01-01'],
    ['year', '2027-01-04', '2027-01-01'],
    ['year', '2026-08-15', '2026-01-01'],
    ['last12', '2027-01-04', '2026-01-05'],
    ['last12', '2027-01-31', '2026-02-01'],
    ['last12', '2026-12-31', '2026-01-01'],
    // A year before 29 February has no such day: the range starts on 1 March.
    ['last12', '2028-02-29', '2027-03-01'],
    ['last12', '2027-03-01', '2026-03-02'],
  ])('%s on %s starts on %s', (range, today, from) => {
    expect(quickRange(range, today)).toEqual({ from, to: today });
  });
});

describe('the choice in the address', () => {
  const today = '2027-01-04';

  it('without dates or kinds is the last twelve months of every kind', () => {
    expect(choiceFromSearch(query('/finance/statements?account=IST+1002'), today)).toEqual({
      account: 'IST 1002',
      from: '2026-01-05',
      to: '2027-01-04',
      kinds: [...KINDS],
    });
  });

  it.each<[string, StatementChoice]>([
    ['every kind', { account: 'IST 1002', from: '2026-01-01', to: '2026-12-31', kinds: [...KINDS] }],
    ['some kinds', { account: 'ANK 2001', from: '2025-01-01', to: '2025-03-31', kinds: ['SATIS', 'IADE'] }],
    ['the empty kind with another', { account: 'ANK 2001', from: '2025-01-01', to: '2025-03-31', kinds: ['CEK', ''] }],
    ['the empty kind alone', { account: 'IZM 3001', from: '2025-01-01', to: '2025-03-31', kinds: [''] }],
  ])('comes back as it was written (%s)', (_, choice) => {
    expect(choiceFromSearch(query(hrefOfChoice(choice)), today)).toEqual(choice);
  });

  it('names the kinds only when not all of them are chosen', () => {
    expect(query(hrefOfChoice({ account: 'IST 1002', from: '2026-01-01', to: '2026-12-31', kinds: [...KINDS] })).has('kind')).toBe(false);
    expect(query(hrefOfChoice({ account: 'IST 1002', from: '2026-01-01', to: '2026-12-31', kinds: [''] })).getAll('kind')).toEqual(['']);
  });

  it('leaves out kinds this page does not know', () => {
    expect(choiceFromSearch(query('/finance/statements?account=X&kind=SATIS&kind=BILINMEYEN'), today).kinds).toEqual(['SATIS']);
  });
});

describe('a choice is checked before it is sent', () => {
  const good: StatementChoice = { account: 'IST 1002', from: '2026-01-01', to: '2026-12-31', kinds: ['SATIS'] };
  it.each<[string, Partial<StatementChoice>, Record<string, string>]>([
    ['a whole choice', {}, {}],
    ['a one-day range', { from: '2026-05-05', to: '2026-05-05' }, {}],
    ['no account', { account: '' }, { account: 'finance.statement.checks.account' }],
    ['a day the calendar does not have', { from: '2026-02-30' }, { from: 'finance.statement.checks.date' }],
    ['a date not in the ISO form', { to: '31.12.2026' }, { to: 'finance.statement.checks.date' }],
    ['an empty date', { from: '' }, { from: 'finance.statement.checks.date' }],
    ['an end before the start', { from: '2026-12-31', to: '2026-01-01' }, { to: 'finance.statement.checks.order' }],
    ['no kind', { kinds: [] }, { kinds: 'finance.statement.checks.kinds' }],
  ])('%s', (_, change, problems) => {
    expect(checkChoice({ ...good, ...change })).toEqual(problems);
  });
});

describe('the kinds the documents are sent', () => {
  it.each<[string[], string[], boolean]>([
    [[...KINDS], ['SATIS', 'IADE', 'TAHSILAT', 'CEK'], true],
    [['SATIS', 'CEK'], ['SATIS', 'CEK'], false],
    // Alone, the empty kind goes as no kind at all, which the documents read
    // as the empty kind only.
    [[''], [], false],
  ])('%j → %j', (kinds, sent, withoutEmpty) => {
    expect(documentKinds(kinds)).toEqual({ kinds: sent, withoutEmpty });
  });
});
