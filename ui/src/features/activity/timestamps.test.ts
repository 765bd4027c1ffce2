import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { fromMicros, formatTimestamp, localDayStartMicros, toMicros } from './timestamps';

// Istanbul: UTC+3 all year, so a local day starts at 21:00 UTC the day before.
beforeAll(() => {
  vi.stubEnv('TZ', 'Europe/Istanbul');
});
afterAll(() => {
  vi.unstubAllEnvs();
});

const base = Date.UTC(2027, 0, 4, 15, 49, 30) * 1000;

describe('times of the log, to the microsecond', () => {
  it.each([
    ['2027-01-04T15:49:30.293617Z', base + 293_617],
    ['2027-01-04T15:49:30.1Z', base + 100_000],
    ['2027-01-04T15:49:30Z', base],
    ['2027-01-04T18:49:30.000001+03:00', base + 1],
    // The service reads six digits of a fraction and drops the rest.
    ['2027-01-04T15:49:30.2936179Z', base + 293_617],
    ['2027-01-04', null],
    ['2027-01-04 15:49:30Z', null],
    ['2027-01-04T15:49:30', null],
    ['', null],
  ])('%s', (text, micros) => {
    expect(toMicros(text)).toBe(micros);
  });

  it('writes them back in UTC with the whole fraction, so that the service reads the same instant', () => {
    expect(fromMicros(base + 293_617)).toBe('2027-01-04T15:49:30.293617Z');
    expect(fromMicros(base)).toBe('2027-01-04T15:49:30.000000Z');
    expect(toMicros(fromMicros(base + 1))).toBe(base + 1);
  });

  it('starts a calendar day at local midnight and knows no 30th of February', () => {
    expect(fromMicros(localDayStartMicros('2027-01-04')!)).toBe('2027-01-03T21:00:00.000000Z');
    expect(fromMicros(localDayStartMicros('2026-12-31', 1)!)).toBe('2026-12-31T21:00:00.000000Z');
    expect(localDayStartMicros('2027-02-30')).toBeNull();
    expect(localDayStartMicros('4.1.2027')).toBeNull();
  });

  it.each([
    ['tr', {}, '04.01.2027 18:49:30'],
    ['en', {}, '04/01/2027 18:49:30'],
    ['tr', { millis: true }, '04.01.2027 18:49:30.293'],
  ])('shows them day first in the local time (%s %o)', (language, options, shown) => {
    expect(formatTimestamp('2027-01-04T15:49:30.293617Z', language, options)).toBe(shown);
  });
});
