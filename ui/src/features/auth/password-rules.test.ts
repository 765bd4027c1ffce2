import { describe, expect, it } from 'vitest';
import { meetsPasswordRules, passwordRules } from './password-rules';

describe('the password rules shown while typing', () => {
  it.each([
    ['empty', '', { length: false, upper: false, lower: false, digit: false, other: false, max: true }],
    ['every rule met', 'Gecici.Parola1', { length: true, upper: true, lower: true, digit: true, other: true, max: true }],
    ['Turkish letters count as other characters, not letters', 'şifreĞÜ1', { upper: false, lower: true, other: true }],
    ['seven characters inside spaces are too short', '  Ab1.xyz  '.slice(0, 10), { length: false }],
    ['bytes, not characters, are counted', 'ğğğğ', { length: true }],
    ['longer than 72 bytes', `Aa1.${'x'.repeat(69)}`, { max: false }],
  ])('%s', (_name, password, expected) => {
    expect(passwordRules(password)).toMatchObject(expected);
  });

  it.each([
    ['Gecici.Parola1', true],
    ['gecici.parola1', false],
    ['GeciciParola1', false],
    ['Ge.1', false],
    ['   Ab1.    ', false],
  ])('%s meets them all: %s', (password, expected) => {
    expect(meetsPasswordRules(password)).toBe(expected);
  });
});
