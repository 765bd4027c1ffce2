import { describe, expect, it } from 'vitest';
import { isAllowed, type EffectivePair } from './access';
import { readClaims, type Claims } from './claims';

const pairs: EffectivePair[] = [
  { module: 'order', action: 'view', allowed: true },
  { module: 'order', action: 'export', allowed: false },
  { module: 'user', action: 'update', allowed: true },
];
const sales: Claims = { id: 1, username: 'ayse.demir', roleCode: 'sales', forcePasswordChange: false, expiresAt: null };
const admin: Claims = { ...sales, id: 2, username: 'admin', roleCode: ' Admin ' };

describe('what the effective pairs allow', () => {
  it.each([
    ['an allowed pair', sales, { module: 'order', action: 'view' }, true],
    ['a pair answered as refused', sales, { module: 'order', action: 'export' }, false],
    ['a pair the service did not list', sales, { module: 'finance', action: 'view' }, false],
    ['an administrator-only action, to another role', sales, { module: 'user', action: 'update', adminOnly: true }, false],
    ['an administrator-only action, to the administrator', admin, { module: 'user', action: 'update', adminOnly: true }, true],
  ])('%s', (_name, claims, need, expected) => {
    expect(isAllowed(pairs, claims, need)).toBe(expected);
  });

  it('allows nothing before the pairs are read or without a session', () => {
    expect(isAllowed(undefined, sales, { module: 'order', action: 'view' })).toBe(false);
    expect(isAllowed(pairs, null, { module: 'order', action: 'view' })).toBe(false);
  });
});

describe('the claims of a token', () => {
  const base64url = (text: string) =>
    btoa(String.fromCharCode(...new TextEncoder().encode(text)))
      .replace(/\+/g, '-')
      .replace(/\//g, '_')
      .replace(/=+$/, '');
  const token = (payload: object) => `h.${base64url(JSON.stringify(payload))}.s`;

  it('reads who holds it, with Turkish letters intact', () => {
    expect(readClaims(token({ id: 7, username: 'gül.şahin', role_code: 'admin', force_password_change: true, exp: 99 }))).toEqual({
      id: 7,
      username: 'gül.şahin',
      roleCode: 'admin',
      forcePasswordChange: true,
      expiresAt: 99,
    });
  });

  it.each([null, '', 'not-a-token', 'h.%%%.s'])('answers null for %s', (value) => {
    expect(readClaims(value)).toBeNull();
  });
});
