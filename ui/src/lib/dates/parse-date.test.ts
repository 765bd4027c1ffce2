import { describe, expect, it } from 'vitest';
import { parseTypedDate } from './parse-date';

describe('a typed date', () => {
  it.each([
    ['04.01.2027', '2027-01-04'],
    ['4.1.2027', '2027-01-04'],
    ['04/01/2027', '2027-01-04'],
    ['04-01-2027', '2027-01-04'],
    ['4.1.27', '2027-01-04'],
    [' 29.02.2028 ', '2028-02-29'],
    ['2027-01-04', '2027-01-04'],
  ])('%s is %s, day first', (typed, iso) => {
    expect(parseTypedDate(typed)).toBe(iso);
  });

  it.each(['', '31.04.2027', '29.02.2027', '13.13.2027', '2027-13-01', '04.01', 'yarın', '04.01.20275'])('%s is no date', (typed) => {
    expect(parseTypedDate(typed)).toBeNull();
  });
});
